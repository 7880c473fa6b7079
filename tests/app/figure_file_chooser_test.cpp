/*
 * Drives a FigureFileChooser in a shown Qt window and checks what reaches a table of line edits
 * and a recorder of messages. The base fixture gives its chooser work that answers at once, so a
 * test presses the load button, moves the directory list, clicks a file and looks at the boxes
 * straight afterwards. The derived fixture puts a second chooser on the same window, boxes and
 * messages, whose reads wait until the test calls answerAll, so late and abandoned answers can be
 * staged. Test files go into a temporary directory, and the boxes start with a marker text that
 * shows which rows no load has touched.
 */
#include "app/figure_file_chooser.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <array>
#include <functional>
#include <memory>
#include <iostream>
#include <ostream>
#include <vector>

#include "platform/runtime/numeric.h"
#include "engine/entry_rules.h"
#include "files/figure_file.h"
#include "tests/support/bytes_read.h"
#include "tests/support/held_work.h"
#include "tests/support/hostile_figure_files.h"
#include "tests/support/reading_doubles.h"
#include "tests/support/recording_messages.h"

// Lets GoogleTest print texts and lists of texts readably.
void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace dedurovaz {
namespace {

// Expected when a file ends in the middle of a record, as "3,300" does after a whole one. The text
// is compared in full, so a change of wording in the chooser must be made here too.
const QString kTooFew = QStringLiteral("file has too few records or wrong format. Aborting load");
// Expected both for a value that cannot be taken, such as "1x0" or 40000, and for a path that
// cannot be opened or is no regular file.
const QString kUnknown = QStringLiteral("Unknown problem.  Quitting.");

// What a row box holds before a test: something no load ever writes, so an
// unchanged row is told apart from one written with the same text.
const QString kUntouched = QStringLiteral("?");

// Sizes the box array, bounds the row lookup of the base fixture and serves as the count when the
// shipped examples are loaded.
constexpr int kRows = 30;

using Row = std::array<const char *, 4>;

// A window with the chooser's lists and, standing for the manual table, 30
// rows of four boxes that keep at most three characters, as the table's do.
class FigureFileChooserTest : public ::testing::Test {
protected:
    // The boxes are children of the window, which deletes them; the array only points at them. A
    // failed assertion here keeps the test body from running.
    void SetUp() override
    {
        ASSERT_TRUE(fixtures.isValid());
        for (int row = 0; row < kRows; ++row) {
            for (int column = 0; column < 4; ++column) {
                auto *box = new QLineEdit(&window);
                // QLineEdit cuts a text set by code to this length as well, so "1000" reads back
                // as "100" and "-100" as "-10". Expected rows are therefore given in their cut
                // form.
                box->setMaxLength(3);
                box->setGeometry(384 + 48 * column, 64 + 30 * row, 41, 25);
                box->setText(kUntouched);
                boxes[row][column] = box;
            }
        }
        // Wide and high enough for both lists, whose right and lower edges come to 785 and 294.
        // The lower rows of boxes lie outside (row 29 starts at 934), which does not matter
        // because their texts are read directly and never clicked.
        window.resize(800, 320);
        window.show();
        // Mouse events are sent to the native window handle, which exists once the window is
        // shown, so tests must not start before this.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // Runs before the members are destroyed, and so before QTemporaryDir removes its tree, which
    // it could not empty with a locked directory inside. Where a test made no such directory the
    // call merely fails, and its result is ignored.
    void TearDown() override
    {
        // A directory a test locked must be open again for the clean-up.
        QFile::setPermissions(fixtures.path() + QStringLiteral("/locked"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // An existing file of that name is emptied first, so a test can reuse one name for many
    // contents. The QFile closes on return, which puts the bytes on disk before any chooser reads
    // them.
    QString write(const QString &name, const QByteArray &content, const QString &directory = {})
    {
        const QString path = (directory.isEmpty() ? fixtures.path() : directory) + QLatin1Char('/') + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write(content);
        return path;
    }

    // The texts come in the order points, x, y, radius, the order in which the row lookups hand
    // out the boxes.
    QStringList rowTexts(int row) const
    {
        QStringList texts;
        for (const QLineEdit *box : boxes[row])
            texts << box->text();
        return texts;
    }

    // Every row below `expected` holds those texts and every later row is
    // untouched.
    void expectRows(const std::vector<Row> &expected) const
    {
        // All rows are walked, not just the expected ones, so a record written too far down fails
        // as well. An empty list thus means that no row was written at all.
        for (int row = 0; row < kRows; ++row) {
            QStringList want;
            for (int column = 0; column < 4; ++column) {
                want << (row < static_cast<int>(expected.size()) ? QString::fromLatin1(expected[row][column])
                                                                  : kUntouched);
            }
            EXPECT_EQ(rowTexts(row), want) << "row " << row;
        }
    }

    // Finds the inner view by its type, which lets one helper serve the directory list and the
    // file list alike.
    static QListWidget *viewOf(QWidget *list)
    {
        auto *view = list->findChild<QListWidget *>();
        EXPECT_NE(view, nullptr);
        return view;
    }

    // Mouse input goes through the window, as the window system delivers it.
    static QPoint windowPointOf(QListWidget *view, QListWidgetItem *item)
    {
        // Scrolling has to come first: visualItemRect is measured in the viewport at its present
        // scroll position, and an entry out of sight would give a point outside the list. mapTo
        // then turns it into the window coordinates the mouse helpers are given.
        view->scrollToItem(item);
        return view->viewport()->mapTo(view->window(), view->visualItemRect(item).center());
    }

    static QListWidgetItem *itemNamed(QWidget *list, const QString &name)
    {
        // When several entries show the same text, the last one is taken. A missing name is
        // recorded as a failure and gives null, which the callers assert on before using it.
        const QList<QListWidgetItem *> found = viewOf(list)->findItems(name, Qt::MatchExactly);
        EXPECT_FALSE(found.isEmpty()) << "no entry " << name.toStdString();
        return found.isEmpty() ? nullptr : found.last();
    }

    // Returns void because the ASSERT macros need it. They leave just this helper, so the calling
    // test goes on after a failure here.
    static void doubleClick(QWidget *list, const QString &name)
    {
        QListWidget *view = viewOf(list);
        QListWidgetItem *item = itemNamed(list, name);
        ASSERT_NE(item, nullptr);
        QTest::mouseDClick(view->window()->windowHandle(), Qt::LeftButton, {}, windowPointOf(view, item));
    }

    // The load button, then the directory list opened on the directory.
    void showListsIn(const QString &directory)
    {
        // The load button takes both lists back to the start directory, so the wanted directory
        // must be set after it. As the work answers at once, both listings are complete when this
        // returns.
        chooser.cmdFileIOClick();
        ASSERT_TRUE(chooser.dirDir()->setPath(directory));
    }

    // The single click must select the entry before the double click loads it. Checking fileName
    // in between tells a missed click apart from a failed load.
    void selectAndDoubleClick(const QString &name)
    {
        QListWidget *view = viewOf(chooser.fFiles());
        QListWidgetItem *item = itemNamed(chooser.fFiles(), name);
        ASSERT_NE(item, nullptr);
        QTest::mouseClick(view->window()->windowHandle(), Qt::LeftButton, {}, windowPointOf(view, item));
        ASSERT_EQ(chooser.fFiles()->fileName(), name);
        doubleClick(chooser.fFiles(), name);
    }

    // The lists shown on the directory, the file picked by a click and then
    // double-clicked.
    void load(const QString &name, const QString &directory = {})
    {
        showListsIn(directory.isEmpty() ? fixtures.path() : directory);
        selectAndDoubleClick(name);
    }

    QTemporaryDir fixtures;
    // Shared by every chooser a test builds. Loads add to it and nothing empties it by itself, so
    // loops clear it before each case.
    RecordingMessages messages;
    // Read through a lambda that captures the fixture, not a copy, so a test may change it after
    // the chooser was built and before a load.
    int count = 2;
    // Stays at zero as long as the chooser asks for table rows only; the test that fills rows
    // checks it at its end.
    int rowsAskedBeyondTable = 0;
    QWidget window;
    std::array<std::array<QLineEdit *, 4>, kRows> boxes{};
    // Files that answer at once, whatever the machine's load.
    ImmediateWork answering;
    // Declared last because it is built on the window, the messages and the work above it. Members
    // are destroyed in reverse order, so the chooser goes while those still exist; keep it after
    // them.
    FigureFileChooser chooser{window, messages, [this] { return count; }, [this](int row) {
                                  if (row < 0 || row >= kRows) {
                                      // A row outside 0 to 29 is counted and answered with an
                                      // empty row, so the mistake shows up as a failed check and
                                      // not as an access past the array.
                                      ++rowsAskedBeyondTable;
                                      return FigureRow<QLineEdit *>{};
                                  }
                                  const auto &r = boxes[row];
                                  return FigureRow<QLineEdit *>{r[0], r[1], r[2], r[3]};
                              },
                              readInPlace(), answering};
};

// The same window with a second chooser whose file system answers only when
// the test says so.
class StalledChooserTest : public FigureFileChooserTest {
protected:
    // The lists on the fixtures, each listing answered.
    void showOnFixtures()
    {
        // A change of directory takes two rounds of answers: the directory listing comes first,
        // and its arrival asks for the file listing, which is then held in turn. With the start
        // directory and the fixtures that makes four rounds, and leaving one out would keep the
        // file list on the older path.
        stalled.cmdFileIOClick();
        work.answerAll(); // the start directory
        work.answerAll(); // the file list following it
        ASSERT_TRUE(stalled.dirDir()->setPath(fixtures.path()));
        work.answerAll();
        work.answerAll();
        ASSERT_EQ(stalled.fFiles()->path(), QDir::cleanPath(fixtures.path()));
    }

    // The lists on the fixtures and `name` selected.
    void select(const QString &name)
    {
        // The lists are opened only when they are not yet on the fixtures. Going through
        // showOnFixtures again would call answerAll and so release a load that the test still
        // wants to keep waiting.
        if (stalled.fFiles()->path() != QDir::cleanPath(fixtures.path()))
            showOnFixtures();
        QListWidgetItem *item = itemNamed(stalled.fFiles(), name);
        ASSERT_NE(item, nullptr);
        viewOf(stalled.fFiles())->setCurrentItem(item);
    }

    // Must stay before the chooser that uses it, so that it outlives that chooser.
    HeldWork work;
    FigureFileChooser stalled{window, messages, [this] { return count; },
                              [this](int row) {
                                  // Indexes the table directly, so a test using this chooser must
                                  // keep the count within the 30 rows. The fixture's 2 does.
                                  const auto &r = boxes[row];
                                  return FigureRow<QLineEdit *>{r[0], r[1], r[2], r[3]};
                              },
                              readInPlace(), work};
};

// Checks both sides of a waiting load: before the answer the chooser reports loading and no row
// has changed, after it the rows are filled and the loading state is gone.
TEST_F(StalledChooserTest, ALoadThatDoesNotAnswerLeavesTheWindowFreeAndItsRowsFollowWhenItDoes)
{
    write(QStringLiteral("good.txt"), "5,100,120,40\n3,300,200,80\n");
    select(QStringLiteral("good.txt"));
    stalled.fFilesDblClick();
    EXPECT_TRUE(stalled.loading());
    // A load is a single piece of held work, unlike a change of directory, so one answerAll below
    // completes it.
    EXPECT_EQ(work.held.size(), 1u);
    expectRows({});
    // The window goes on with its events meanwhile.
    bool answered = false;
    // A timer of zero fires as soon as events are processed. That it does so with the load still
    // held shows that the handler returned and did not wait for the file.
    QTimer::singleShot(0, &window, [&answered] { answered = true; });
    QCoreApplication::processEvents();
    EXPECT_TRUE(answered);

    work.answerAll();
    EXPECT_FALSE(stalled.loading());
    expectRows({{"5", "100", "120", "40"}, {"3", "300", "200", "80"}});
    EXPECT_TRUE(messages.texts.isEmpty());
}

TEST_F(StalledChooserTest, AWaitingLoadIsAbandonedByTheNextDoubleClickAndByTheListsGoing)
{
    // The letter in 1x0 would bring up the unknown-problem message if this file's answer were
    // used, so the empty message list below proves that it was dropped.
    write(QStringLiteral("bad.txt"), "5,100,1x0,40\n");
    write(QStringLiteral("good.txt"), "5,100,120,40\n");
    select(QStringLiteral("bad.txt"));
    stalled.fFilesDblClick();
    select(QStringLiteral("good.txt"));
    stalled.fFilesDblClick();
    // Giving up a load does not take its work back: both reads are still held and both get
    // answered. The chooser has to recognise the older answer and ignore it.
    ASSERT_EQ(work.held.size(), 2u);
    work.answerAll();
    expectRows({{"5", "100", "120", "40"}});
    EXPECT_TRUE(messages.texts.isEmpty()) << "the bad file's answer came, but for a load given up";

    // Row 0 is put back to the marker, or the rows of the first half would hide whether the load
    // given up next has written anything.
    for (QLineEdit *box : boxes[0])
        box->setText(kUntouched);
    stalled.fFilesDblClick();
    // Hiding the lists ends the loading state at once, while the read itself is still held and is
    // answered afterwards without effect.
    stalled.hideLists();
    EXPECT_FALSE(stalled.loading());
    work.answerAll();
    expectRows({});
    EXPECT_TRUE(messages.texts.isEmpty());
}

// While no read can be made (no reading process could be started), the
// load button and a load each say so, and nothing is read or written.
TEST_F(FigureFileChooserTest, ReadsThatAreRefusedSaySo)
{
    // Taken from loadMessage, so this test follows the wording and checks just when the message
    // appears.
    const QString refusal = QString::fromStdString(loadMessage(LoadOutcome::Refused));
    auto refusing = std::make_shared<RefusingReader>();
    HeldWork work;
    FigureFileChooser refused{window, messages, [] { return 2; },
                              [this](int row) {
                                  const auto &r = boxes[row];
                                  return FigureRow<QLineEdit *>{r[0], r[1], r[2], r[3]};
                              },
                              refusing, work};
    refused.cmdFileIOClick();
    // One round is enough here: the refused directory listing leads to no file listing, and so
    // there is one message and not two.
    work.answerAll();
    EXPECT_EQ(messages.texts, QStringList{refusal});
    EXPECT_EQ(viewOf(refused.dirDir())->count(), 0);
    EXPECT_EQ(viewOf(refused.fFiles())->count(), 0);
    // Nothing can be selected in the empty list, yet the handler still asks for a read, and that
    // second refusal is reported like the first.
    refused.fFilesDblClick();
    work.answerAll();
    EXPECT_EQ(messages.texts, (QStringList{refusal, refusal}));
    EXPECT_EQ(messages.beeps, 0);
    // One request for the directory listing and one for the load.
    EXPECT_EQ(refusing->asked, 2);
    expectRows({});
}

// The window closed with a load waiting: the chooser goes, and the answer
// that comes afterwards finds nothing to write to.
TEST_F(StalledChooserTest, AnAnswerAfterTheChooserWentIsDropped)
{
    write(QStringLiteral("good.txt"), "5,100,120,40\n");
    // Declared before the chooser and still there after it is reset, so the held answer can be
    // released with its chooser gone.
    HeldWork ownWork;
    auto goes = std::make_unique<FigureFileChooser>(
        window, messages, [] { return 1; },
        [this](int row) {
            const auto &r = boxes[row];
            return FigureRow<QLineEdit *>{r[0], r[1], r[2], r[3]};
        },
        readInPlace(), ownWork);
    // The same four rounds as in showOnFixtures, written out because that helper works on the
    // fixture's own chooser.
    goes->cmdFileIOClick();
    ownWork.answerAll();
    ownWork.answerAll();
    ASSERT_TRUE(goes->dirDir()->setPath(fixtures.path()));
    ownWork.answerAll();
    ownWork.answerAll();
    viewOf(goes->fFiles())->setCurrentItem(itemNamed(goes->fFiles(), QStringLiteral("good.txt")));
    goes->fFilesDblClick();
    ASSERT_TRUE(goes->loading());
    // Destroys the chooser with its read still held. The window, boxes and messages stay alive, so
    // a late answer that still wrote something would be seen below.
    goes.reset();
    ownWork.answerAll();
    expectRows({});
    EXPECT_TRUE(messages.texts.isEmpty());
}

// A directory that does not answer leaves the lists as they were; of two
// that answer late, only the later one is listed.
TEST_F(StalledChooserTest, ADirectoryListedLateOnlyIfNothingNewerCame)
{
    ASSERT_TRUE(QDir(fixtures.path()).mkpath(QStringLiteral("first")));
    ASSERT_TRUE(QDir(fixtures.path()).mkpath(QStringLiteral("second")));
    write(QStringLiteral("inside.txt"), "5,100,120,40\n", fixtures.path() + QStringLiteral("/second"));
    showOnFixtures();
    const QString before = stalled.dirDir()->path();
    // Attached after the lists have settled, so it counts just the changes caused by the two calls
    // that follow.
    QSignalSpy changes(stalled.dirDir(), &DirectoryList::changed);
    // True here says that the request was taken, not that the directory has been listed: path
    // keeps its old value and no change is signalled until the answer comes.
    EXPECT_TRUE(stalled.dirDir()->setPath(fixtures.path() + QStringLiteral("/first")));
    EXPECT_TRUE(stalled.dirDir()->setPath(fixtures.path() + QStringLiteral("/second")));
    EXPECT_EQ(stalled.dirDir()->path(), before);
    EXPECT_EQ(changes.count(), 0);
    // Answers both listings. The one for "first" is out of date by then, so there is a single
    // change, straight to "second".
    work.answerAll();
    EXPECT_EQ(stalled.dirDir()->path(), fixtures.path() + QStringLiteral("/second"));
    EXPECT_EQ(changes.count(), 1);
    // The second round, for the file listing that the directory change asked for.
    work.answerAll();
    ASSERT_EQ(viewOf(stalled.fFiles())->count(), 1);
    EXPECT_EQ(viewOf(stalled.fFiles())->item(0)->text(), QStringLiteral("inside.txt"));
}

TEST_F(FigureFileChooserTest, ListsStartHiddenAtTheirPlacesInASmallerPlainFont)
{
    // Set after the chooser was built, and different from the lists in size and weight. The lists
    // must keep their own 9.75 points and plain weight while still taking the family from the
    // window.
    QFont windowFont(QStringLiteral("Sans Serif"), 12, QFont::Bold);
    window.setFont(windowFont);

    struct Expected {
        QWidget *list;
        const char *name;
        QRect place;
    };
    const Expected lists[] = {
        {chooser.dirDir(), "dirDir", QRect(640, 16, 137, 114)},
        {chooser.fFiles(), "fFiles", QRect(640, 160, 145, 134)},
    };
    for (const Expected &e : lists) {
        SCOPED_TRACE(e.name);
        ASSERT_NE(e.list, nullptr);
        EXPECT_EQ(e.list->objectName(), QString::fromLatin1(e.name));
        EXPECT_EQ(e.list->parentWidget(), &window);
        EXPECT_EQ(e.list->geometry(), e.place);
        // The window itself is on screen, so a false here means that the list is hidden and not
        // merely that its parent is.
        EXPECT_FALSE(e.list->isVisible());
        EXPECT_DOUBLE_EQ(e.list->font().pointSizeF(), 9.75);
        EXPECT_FALSE(e.list->font().bold());
        EXPECT_EQ(e.list->font().family(), window.font().family());
    }
    EXPECT_EQ(chooser.fFiles()->pattern(), QStringLiteral("*.txt;*.dat"));
}

TEST_F(FigureFileChooserTest, LoadButtonShowsTheListsInTheStartDirectoryEveryTime)
{
    const QString start = startDirectory();
    const QFileInfo fixturesInfo(fixtures.path());
    // The test later opens the fixtures by double-clicking their name in the start directory,
    // which works only if they lie directly in it.
    if (QDir::cleanPath(fixturesInfo.absolutePath()) != start)
        GTEST_SKIP() << "the temporary directory is not the start directory here";
    write(QStringLiteral("pentagon.txt"), "5,100,120,40\n");
    // Does not match the file list's pattern, so the count of one further down shows that the
    // filter works.
    write(QStringLiteral("notes.csv"), "5,100,120,40\n");

    chooser.cmdFileIOClick();
    EXPECT_TRUE(chooser.fFiles()->isVisible());
    EXPECT_TRUE(chooser.dirDir()->isVisible());
    EXPECT_EQ(chooser.dirDir()->path(), start);
    EXPECT_EQ(chooser.fFiles()->path(), start);

    // Opening a directory in the directory list, as the user does, takes
    // the file list along.
    doubleClick(chooser.dirDir(), fixturesInfo.fileName());
    EXPECT_EQ(chooser.dirDir()->path(), QDir::cleanPath(fixturesInfo.absoluteFilePath()));
    EXPECT_EQ(chooser.fFiles()->path(), chooser.dirDir()->path());
    const QListWidget *files = viewOf(chooser.fFiles());
    ASSERT_EQ(files->count(), 1);
    EXPECT_EQ(files->item(0)->text(), QStringLiteral("pentagon.txt"));

    // Pressed with the lists already open elsewhere: the button goes back to the start directory
    // and does not keep the last place.
    chooser.cmdFileIOClick();
    EXPECT_EQ(chooser.dirDir()->path(), start);
    EXPECT_EQ(chooser.fFiles()->path(), start);

    chooser.hideLists();
    EXPECT_FALSE(chooser.fFiles()->isVisible());
    EXPECT_FALSE(chooser.dirDir()->isVisible());
    EXPECT_TRUE(messages.texts.isEmpty());
}

TEST_F(FigureFileChooserTest, DoubleClickFillsRowsFromTheFileUpToTheCount)
{
    struct Case {
        const char *name;
        const char *content;
        int count;
        std::vector<Row> rows;
        // Null means that the load ends without any message.
        const QString *message;
    };
    // Commas, blanks and line ends separate values alike, so a record may span lines and a line
    // may hold several. Running out of data between records is no error, while ending inside one
    // gives the too-few message. A bad value gives the unknown one, and the records before it stay
    // written. Values are written from the parsed number and then cut by the box: "+32767" becomes
    // 32767 and shows as 327, "007" shows as 7.
    const Case cases[] = {
        {"example, count 2", "5,100,120,40\n3,300,200,80\n", 2,
         {{"5", "100", "120", "40"}, {"3", "300", "200", "80"}}, nullptr},
        {"example, count 3: fewer records than the count", "5,100,120,40\n3,300,200,80\n", 3,
         {{"5", "100", "120", "40"}, {"3", "300", "200", "80"}}, nullptr},
        {"example, count 1", "5,100,120,40\n3,300,200,80\n", 1, {{"5", "100", "120", "40"}}, nullptr},
        {"five records, count 1: the letter further on is never read",
         "1,2,3,4\n5,6,7,8\n9,10,11,12\n13,14,15,16\n17,18,19,x\n", 1, {{"1", "2", "3", "4"}}, nullptr},
        {"empty file", "", 3, {}, nullptr},
        {"separators only", " ,\r\n\n , ", 3, {}, nullptr},
        {"eight values on one line", "5,100,120,40,3,300,200,80", 2,
         {{"5", "100", "120", "40"}, {"3", "300", "200", "80"}}, nullptr},
        {"records across lines and blanks", "5 100\n120\r\n40   3,  300 200\n80", 2,
         {{"5", "100", "120", "40"}, {"3", "300", "200", "80"}}, nullptr},
        {"a record of two values after one record", "5,100,120,40\n3,300\n", 3, {{"5", "100", "120", "40"}},
         &kTooFew},
        {"a letter after one record", "5,100,120,40\nA,300,200,80\n", 3, {{"5", "100", "120", "40"}},
         &kUnknown},
        {"a value beyond 16 bits in the second record", "5,100,120,40\n3,300,40000,80\n", 3,
         {{"5", "100", "120", "40"}}, &kUnknown},
        {"a letter in the first record", "5,100,1x0,40\n", 3, {}, &kUnknown},
        {"values cut to the boxes' three characters", "1000,-100,-5,12345\n", 1,
         {{"100", "-10", "-5", "123"}}, nullptr},
        {"written as the value, not as spelt", "-32768,+32767,007,0\n", 1, {{"-32", "327", "7", "0"}}, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The boxes keep their texts between cases, so each case starts by restoring the marker.
        for (const auto &row : boxes) {
            for (QLineEdit *box : row)
                box->setText(kUntouched);
        }
        messages.texts.clear();
        count = c.count;
        write(QStringLiteral("figures.txt"), c.content);

        load(QStringLiteral("figures.txt"));

        expectRows(c.rows);
        EXPECT_EQ(messages.texts, c.message == nullptr ? QStringList() : QStringList{*c.message});
        EXPECT_EQ(count, c.count);
        // A failed load leaves the lists as they were.
        EXPECT_TRUE(chooser.fFiles()->isVisible());
        EXPECT_TRUE(chooser.dirDir()->isVisible());
        EXPECT_EQ(chooser.fFiles()->path(), QDir::cleanPath(fixtures.path()));
    }
    EXPECT_EQ(rowsAskedBeyondTable, 0);
}

TEST_F(FigureFileChooserTest, EachLoadStartsAfreshAfterAFailedOne)
{
    write(QStringLiteral("letter.txt"), "7,10,20,30\nA,1,2,3\n");
    write(QStringLiteral("short.dat"), "8,11,21,31\n4,5\n");
    write(QStringLiteral("good.txt"), "5,100,120,40\n3,300,200,80\n");
    // One more than the whole records in any of the files, so the loader reads on into the faulty
    // second record of the first two.
    count = 3;

    load(QStringLiteral("letter.txt"));
    expectRows({{"7", "10", "20", "30"}});
    load(QStringLiteral("good.txt"));
    expectRows({{"5", "100", "120", "40"}, {"3", "300", "200", "80"}});
    load(QStringLiteral("short.dat"));
    // Row 1 still shows the good file's second record: a load overwrites just the rows it has
    // records for and clears none of the others.
    expectRows({{"8", "11", "21", "31"}, {"3", "300", "200", "80"}});
    load(QStringLiteral("good.txt"));
    expectRows({{"5", "100", "120", "40"}, {"3", "300", "200", "80"}});

    // The messages are not cleared between the four loads, so this also shows that the two good
    // ones added none.
    EXPECT_EQ(messages.texts, (QStringList{kUnknown, kTooFew}));
}

TEST_F(FigureFileChooserTest, AFileThatCannotBeOpenedLeavesTheRowsAlone)
{
    ASSERT_TRUE(QDir(fixtures.path()).mkdir(QStringLiteral("locked")));
    const QString locked = fixtures.path() + QStringLiteral("/locked");
    write(QStringLiteral("inside.txt"), "5,100,120,40\n", locked);
    write(QStringLiteral("gone.txt"), "5,100,120,40\n");
    write(QStringLiteral("unreadable.txt"), "5,100,120,40\n");
    // Root may read whatever the permission bits say, so the cases built on them cannot fail as
    // wanted and are passed over.
    const bool permissionsCount = ::geteuid() != 0;

    struct Case {
        const char *name;
        const char *file;
        const QString *directory;
        bool needsPermissions;
        // Runs between listing and clicking, so the entry is still on view when the file behind it
        // can no longer be read.
        std::function<void()> afterListing;
    };
    // The cases hold pointers to this and to the locked path, so both must live as long as the
    // table.
    const QString top = fixtures.path();
    const Case cases[] = {
        {"removed between listing and double click", "gone.txt", &top, false,
         [&] { ASSERT_TRUE(QFile::remove(top + QStringLiteral("/gone.txt"))); }},
        {"a file without read permission", "unreadable.txt", &top, true,
         [&] { ASSERT_TRUE(QFile::setPermissions(top + QStringLiteral("/unreadable.txt"), {})); }},
        {"its directory locked after listing", "inside.txt", &locked, true,
         [&] { ASSERT_TRUE(QFile::setPermissions(locked, {})); }},
    };
    count = 2;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsPermissions && !permissionsCount) {
            std::cout << "[ SKIPPED  ] " << c.name << ": running as root, permission bits do not stop a read\n";
            continue;
        }
        messages.texts.clear();
        showListsIn(*c.directory);
        c.afterListing();
        selectAndDoubleClick(QString::fromLatin1(c.file));
        expectRows({});
        EXPECT_EQ(messages.texts, QStringList{kUnknown});
        EXPECT_TRUE(chooser.fFiles()->isVisible());
    }
}

TEST_F(FigureFileChooserTest, NoFileSelectedLoadsNothing)
{
    write(QStringLiteral("figures.txt"), "5,100,120,40\n");
    showListsIn(fixtures.path());
    ASSERT_TRUE(chooser.fFiles()->fileName().isEmpty());

    // A double click below the last name reaches no file.
    QListWidget *view = viewOf(chooser.fFiles());
    // Five pixels above the lower edge of the viewport. With a single file listed, that spot lies
    // below its entry.
    const QPoint below = view->viewport()->mapTo(&window, QPoint(20, view->viewport()->height() - 5));
    QTest::mouseDClick(window.windowHandle(), Qt::LeftButton, {}, below);
    expectRows({});
    EXPECT_TRUE(messages.texts.isEmpty());

    // Reached without a selection, the handler's path names the directory,
    // which is no figure file.
    chooser.fFilesDblClick();
    expectRows({});
    EXPECT_EQ(messages.texts, QStringList{kUnknown});
}

TEST_F(FigureFileChooserTest, ADirectoryWithoutReadPermissionCannotBeOpened)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "running as root: permission bits do not stop listing a directory";
    ASSERT_TRUE(QDir(fixtures.path()).mkdir(QStringLiteral("locked")));
    const QString locked = fixtures.path() + QStringLiteral("/locked");
    write(QStringLiteral("inside.txt"), "5,100,120,40\n", locked);
    write(QStringLiteral("outside.txt"), "3,300,200,80\n");
    ASSERT_TRUE(QFile::setPermissions(locked, {}));

    showListsIn(fixtures.path());
    doubleClick(chooser.dirDir(), QStringLiteral("locked"));
    // The refused directory changes neither list, and no message is shown for it. The file loaded
    // next shows that the chooser remains usable.
    EXPECT_EQ(chooser.dirDir()->path(), QDir::cleanPath(fixtures.path()));
    EXPECT_EQ(chooser.fFiles()->path(), QDir::cleanPath(fixtures.path()));
    selectAndDoubleClick(QStringLiteral("outside.txt"));
    expectRows({{"3", "300", "200", "80"}});
    EXPECT_TRUE(messages.texts.isEmpty());
}

TEST_F(FigureFileChooserTest, AFileWhoseNameIsNotUtf8LoadsByItsRealName)
{
    // Two names that render alike: each must load its own file.
    const QByteArray directory = QFile::encodeName(fixtures.path());
    const std::pair<QByteArray, const char *> files[] = {
        {QByteArray("caf\xe9.txt"), "5,100,120,40\n"},
        {QByteArray("caf\xe8.txt"), "3,300,200,80\n"},
    };
    for (const auto &[name, content] : files) {
        // A byte like \xe9 followed by a dot is not valid UTF-8, so these names are created with
        // the plain system calls, which take the bytes as they are.
        const int descriptor = ::open((directory + '/' + name).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(descriptor, 0);
        const auto length = static_cast<ssize_t>(std::strlen(content));
        ASSERT_EQ(::write(descriptor, content, std::size_t(length)), length);
        ::close(descriptor);
    }
    count = 1;
    showListsIn(fixtures.path());
    QListWidget *view = viewOf(chooser.fFiles());
    ASSERT_EQ(view->count(), 2);
    // The reverse of the order in which the files were made, because the list sorts by the bytes
    // of the names.
    const Row expected[] = {{"3", "300", "200", "80"}, {"5", "100", "120", "40"}};
    for (int row = 0; row < 2; ++row) {
        SCOPED_TRACE(row);
        // Picked by position, since two names that look alike cannot be told apart by their text.
        // The second round overwrites row 0, so each entry has to bring its own numbers.
        QTest::mouseDClick(window.windowHandle(), Qt::LeftButton, {}, windowPointOf(view, view->item(row)));
        EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join(QLatin1Char('|')).toStdString();
        // The list sorts the two by their bytes: \xe8 before \xe9.
        expectRows({expected[row]});
    }
}

// Files no figure file should be, each loaded through the lists as the user
// would: the load ends at once, reading no more than the start of the file,
// with the failure message, and the rows of the records before the fault
// keep their values.
TEST_F(FigureFileChooserTest, HostileFilesFailQuicklyAndLeaveTheRowsAlone)
{
    for (const testing::HostileFigureFile &c : testing::hostileFigureFiles()) {
        SCOPED_TRACE(c.name);
        for (const auto &row : boxes) {
            for (QLineEdit *box : row)
                box->setText(kUntouched);
        }
        messages.texts.clear();
        count = c.count;
        const auto path = testing::writeHostileFile(QFile::encodeName(fixtures.path()).toStdString(),
                                                    "hostile.txt", c);
        // A negative value means that no reading of the byte count is to be had, and the limit
        // below is then not checked.
        const long long before = testing::bytesReadSoFar();
        load(QStringLiteral("hostile.txt"));
        if (before >= 0) {
            // The limit of 262144 bytes covers everything read since the count was taken, the
            // listings as well as the load.
            EXPECT_LT(testing::bytesReadSoFar() - before, 256 * 1024) << "the load read on into the file";
        }
        // What the boxes show of each record: its numbers, three characters
        // of each.
        std::vector<FigureTexts> texts;
        // The expected texts pass through the same number-to-text step and the same
        // three-character cut as the written ones, so a value of 1000 is expected as "100".
        for (const FigureNumbers &record : c.records)
            texts.push_back(record.map([](std::int16_t value) { return keptByBox(integerToText(value)); }));
        // The rows hold bare pointers into the strings of texts. They are filled only once texts
        // is complete, since growing that vector could move the strings, and texts must outlive
        // them.
        std::vector<Row> rows;
        for (const FigureTexts &row : texts)
            rows.push_back({row.points.c_str(), row.x.c_str(), row.y.c_str(), row.radius.c_str()});
        expectRows(rows);
        const std::string message = loadMessage(c.outcome);
        // A file whose outcome has an empty message is expected to show none at all.
        EXPECT_EQ(messages.texts, message.empty() ? QStringList() : QStringList{QString::fromStdString(message)});
        EXPECT_TRUE(chooser.fFiles()->isVisible());
        std::filesystem::remove(path);
    }
}

// The file the user double-clicks is no longer the one that was listed. The
// load must fail with a message, never wait: a FIFO in particular blocks a
// plain open for reading until a writer comes.
TEST_F(FigureFileChooserTest, AFileReplacedAfterListingFailsWithoutWaiting)
{
    struct Case {
        const char *name;
        // Called with the old file already removed, because mkfifo, symlink and mkdir all fail on
        // a name that exists.
        std::function<bool(const QByteArray &path)> replace;
    };
    const Case cases[] = {
        {"by a FIFO", [](const QByteArray &path) { return ::mkfifo(path.constData(), 0600) == 0; }},
        {"by a link to itself", [](const QByteArray &path) { return ::symlink(path.constData(), path.constData()) == 0; }},
        {"by a link to a missing file", [](const QByteArray &path) { return ::symlink("missing.txt", path.constData()) == 0; }},
        {"by a directory", [](const QByteArray &path) { return ::mkdir(path.constData(), 0700) == 0; }},
    };
    count = 2;
    // Each round ends with both unlink and rmdir: the first does not remove a directory and the
    // second removes nothing else, so one of them does the work. The name must be free again, as
    // opening a leftover FIFO for writing would block in the next round.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        messages.texts.clear();
        const QString path = write(QStringLiteral("replaced.txt"), "5,100,120,40\n");
        showListsIn(fixtures.path());
        ASSERT_TRUE(QFile::remove(path));
        ASSERT_TRUE(c.replace(QFile::encodeName(path)));
        // The list still shows the entry from before the replacement, which is how the click
        // reaches a path that is no longer a regular file.
        selectAndDoubleClick(QStringLiteral("replaced.txt"));
        expectRows({});
        EXPECT_EQ(messages.texts, QStringList{kUnknown});
        ::unlink(QFile::encodeName(path).constData());
        ::rmdir(QFile::encodeName(path).constData());
    }
}

// What a directory may hold besides figure files: a FIFO, a link loop, a
// dangling link, a directory named like a file. None is offered.
TEST_F(FigureFileChooserTest, OnlyRegularFilesAreOffered)
{
    const QByteArray directory = QFile::encodeName(fixtures.path());
    write(QStringLiteral("good.txt"), "5,100,120,40\n");
    // Every odd entry made here ends in .txt or .dat and so matches the pattern; only its kind can
    // keep it off the list.
    ASSERT_EQ(::mkfifo((directory + "/pipe.txt").constData(), 0600), 0);
    ASSERT_EQ(::symlink((directory + "/loop.txt").constData(), (directory + "/loop.txt").constData()), 0);
    // Two links that point at each other, besides the one above that points at itself.
    ASSERT_EQ(::symlink("a.txt", (directory + "/b.txt").constData()), 0);
    ASSERT_EQ(::symlink("b.txt", (directory + "/a.txt").constData()), 0);
    ASSERT_EQ(::symlink("nowhere.txt", (directory + "/dangling.dat").constData()), 0);
    ASSERT_TRUE(QDir(fixtures.path()).mkdir(QStringLiteral("folder.txt")));
    showListsIn(fixtures.path());
    const QListWidget *view = viewOf(chooser.fFiles());
    ASSERT_EQ(view->count(), 1);
    EXPECT_EQ(view->item(0)->text(), QStringLiteral("good.txt"));
}

// Names that are legal but awkward: each file is listed and loads.
TEST_F(FigureFileChooserTest, AwkwardNamesLoad)
{
    const QString longest = QString(251, QLatin1Char('n')) + QStringLiteral(".txt"); // 255 bytes
    const QString replacement(QChar::ReplacementCharacter);
    // The bytes are the name on disk and shown is the text in the list. They differ where a line
    // end or a tab is displayed as the replacement character, so the load must go by the real name
    // and not by the text.
    struct Case {
        const char *name;
        QByteArray bytes;
        QString shown;
    };
    const Case cases[] = {
        {"255 bytes, the longest a name can be", QFile::encodeName(longest), longest},
        {"a line end", QByteArray("first\nsecond.txt"), QStringLiteral("first") + replacement + QStringLiteral("second.txt")},
        {"a tab and blanks", QByteArray(" \tspaced out .dat"), QStringLiteral(" ") + replacement + QStringLiteral("spaced out .dat")},
        {"a leading dash", QByteArray("-rf.txt"), QStringLiteral("-rf.txt")},
        {"Arabic and a right-to-left mark", QByteArray("\xd8\xb4\xd9\x83\xd9\x84\xe2\x80\x8f.txt"),
         QString::fromUtf8("\xd8\xb4\xd9\x83\xd9\x84\xe2\x80\x8f.txt")},
    };
    count = 1;
    const QByteArray directory = QFile::encodeName(fixtures.path());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto &row : boxes) {
            for (QLineEdit *box : row)
                box->setText(kUntouched);
        }
        const QByteArray path = directory + '/' + c.bytes;
        const int descriptor = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(descriptor, 0) << path.toStdString();
        // The record is 11 bytes long, line end included.
        ASSERT_EQ(::write(descriptor, "7,70,80,30\n", 11), 11);
        ::close(descriptor);
        showListsIn(fixtures.path());
        // A long name's entry reaches past the list: aim at its visible part.
        QListWidget *view = viewOf(chooser.fFiles());
        QListWidgetItem *item = itemNamed(chooser.fFiles(), c.shown);
        ASSERT_NE(item, nullptr);
        view->scrollToItem(item);
        // The centre of the whole entry of a 255-letter name would fall beyond the list's edge, so
        // the rectangle is first cut to the viewport.
        const QPoint where = view->viewport()->mapTo(
            &window, view->visualItemRect(item).intersected(view->viewport()->rect()).center());
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, where);
        ASSERT_EQ(chooser.fFiles()->fileName(), c.shown);
        QTest::mouseDClick(window.windowHandle(), Qt::LeftButton, {}, where);
        expectRows({{"7", "70", "80", "30"}});
        EXPECT_TRUE(messages.texts.isEmpty());
        ::unlink(path.constData());
    }
}

// The sample files shipped with the program load whole and would pass the
// manual check on the screen each is made for: digits only, 3 to 30 points,
// centres on the surface (1280 x 700 of a 1280 x 800 screen, or 1920 x 1000
// of a 1920 x 1080 one).
TEST_F(FigureFileChooserTest, ShippedExamplesLoadWhole)
{
    struct Case {
        const char *file;
        int figures;
        // Only the first record is compared value by value; the later ones are checked against
        // limits.
        Row first;
        // The size of the smaller surface, used by the cases that name none. The largest figures
        // need the bigger one and give their own.
        int width = 1280;
        int height = 700;
    };
    const Case cases[] = {
        {"pentagon_and_triangle.txt", 2, {"5", "100", "120", "40"}},
        {"star_field.dat", 10, {"7", "160", "140", "60"}},
        {"grid_of_thirty.txt", 30, {"3", "100", "90", "40"}},
        {"flower_of_concentric_figures.txt", 12, {"3", "640", "400", "25"}},
        {"row_of_growing_polygons.txt", 10, {"3", "70", "400", "14"}},
        {"largest_figures.dat", 5, {"30", "960", "540", "999"}, 1920, 1000},
    };
    const QString examples = QStringLiteral(DEDUROVAZ_EXAMPLES_DIR);
    // The full table, so that the file of thirty fits whole. The shorter files simply end before
    // the count is reached, which brings no message.
    count = kRows;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        for (const auto &row : boxes) {
            for (QLineEdit *box : row)
                box->setText(kUntouched);
        }
        load(QString::fromLatin1(c.file), examples);
        EXPECT_TRUE(messages.texts.isEmpty());
        EXPECT_EQ(rowTexts(0), (QStringList{c.first[0], c.first[1], c.first[2], c.first[3]}));
        for (int row = 0; row < kRows; ++row) {
            const QStringList texts = rowTexts(row);
            // Rows past the file's last figure must still hold the marker, which pins the number
            // of records exactly.
            if (row >= c.figures) {
                EXPECT_EQ(texts, (QStringList{kUntouched, kUntouched, kUntouched, kUntouched})) << "row " << row;
                continue;
            }
            // Digits alone leave no room for a minus sign, so the centres below need a check
            // against their upper limits only.
            ASSERT_TRUE(std::all_of(texts.begin(), texts.end(), [](const QString &text) { return alldigits(text.toStdString()); })) << "row " << row;
            EXPECT_GE(texts[0].toInt(), 3) << "row " << row;
            EXPECT_LE(texts[0].toInt(), 30) << "row " << row;
            EXPECT_LE(texts[1].toInt(), c.width) << "row " << row;
            EXPECT_LE(texts[2].toInt(), c.height) << "row " << row;
        }
    }
}

} // namespace
} // namespace dedurovaz
