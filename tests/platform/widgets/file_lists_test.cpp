/*
 * Tests a file list and a directory list against a real temporary tree, together with the choice
 * of a start directory and the joining of paths. The fixture builds the tree afresh for each test,
 * with hidden entries, links, a pipe and a directory that can be locked. The helpers find the list
 * widget inside the tested widget, read its rows, and send it mouse and key events as a user
 * would. Mouse helpers need the widget to be shown first.
 */
#include "platform/widgets/file_lists.h"

#include "tests/support/pixel_count.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <iterator>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

// Lets GoogleTest print names and lists of names readably.
void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace dedurovaz {
namespace {

// Finds the list among the owner's children. The function returns a value, so it can only use
// EXPECT: after a failure the null pointer still goes back to the caller.
QListWidget *viewOf(QWidget &owner)
{
    auto *view = owner.findChild<QListWidget *>();
    EXPECT_NE(view, nullptr);
    return view;
}

QStringList shownNames(QWidget &owner)
{
    QStringList names;
    QListWidget *view = viewOf(owner);
    for (int row = 0; row < view->count(); ++row)
        names.append(view->item(row)->text());
    return names;
}

// The last entry of that name, so that a subdirectory wins over an ancestor
// spelt the same.
QListWidgetItem *itemNamed(QWidget &owner, const QString &name)
{
    const QList<QListWidgetItem *> found = viewOf(owner)->findItems(name, Qt::MatchExactly);
    EXPECT_FALSE(found.isEmpty()) << "no entry " << name.toStdString();
    // The failure is already recorded when null is returned; click and doubleClick stop on it
    // before they use the item.
    return found.isEmpty() ? nullptr : found.last();
}

// Mouse input goes through the window, as the window system delivers it: a
// double click arrives as press, release, press, double click, release.
QPoint windowPointOf(QListWidget *view, QListWidgetItem *item)
{
    // Scrolling comes first because visualItemRect depends on the scroll position, and an entry
    // outside the viewport could not be hit. The centre is then mapped from viewport to window
    // coordinates, which the mouse events below expect.
    view->scrollToItem(item);
    return view->viewport()->mapTo(view->window(), view->visualItemRect(item).center());
}

void doubleClick(QWidget &owner, const QString &name)
{
    QListWidget *view = viewOf(owner);
    QListWidgetItem *item = itemNamed(owner, name);
    ASSERT_NE(item, nullptr);
    // windowHandle() is null until the native window has been created, which is why the tests call
    // show() before any mouse input.
    QTest::mouseDClick(view->window()->windowHandle(), Qt::LeftButton, {}, windowPointOf(view, item));
}

void click(QWidget &owner, const QString &name)
{
    QListWidget *view = viewOf(owner);
    QListWidgetItem *item = itemNamed(owner, name);
    ASSERT_NE(item, nullptr);
    QTest::mouseClick(view->window()->windowHandle(), Qt::LeftButton, {}, windowPointOf(view, item));
}

void pressEnterOn(QWidget &owner, const QString &name)
{
    QListWidget *view = viewOf(owner);
    // Enter acts on the current row, so the row is made current first; the key then goes to the
    // inner list and not to the owner.
    view->setCurrentItem(itemNamed(owner, name));
    QTest::keyClick(view, Qt::Key_Return);
}

void makeFile(const QString &path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    // The tests here look at names and file types, and none of them reads this content back.
    file.write("5,100,120,40\n");
}

// An ASSERT in a helper leaves only the helper: if the window is not exposed, the failure is
// recorded and the calling test goes on.
void show(QWidget &widget)
{
    widget.resize(320, 480);
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
}

// Root permissions override the mode bits, so a chmod 000 directory stays
// readable and the unreadable cases cannot be staged.
bool permissionsAreEnforced(const QString &lockedDirectory)
{
    // Both checks are needed: the first catches a process that can read the directory through
    // other privileges, the second root itself.
    return !QFileInfo(lockedDirectory).isReadable() && geteuid() != 0;
}

class FileListsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp keeps the test body from running, so no test works on a
        // half-built tree.
        ASSERT_TRUE(temporary.isValid());
        root = temporary.path();
        ASSERT_TRUE(QDir(root).mkpath(QStringLiteral("tree/Alpha/deep")));
        // The directory x.txt has a name that fits the file pattern *.txt, yet it belongs in the
        // directory list only.
        for (const char *name : {"tree/beta", "tree/gamma", "tree/.hidden", "tree/x.txt", "tree/locked"})
            ASSERT_TRUE(QDir(root).mkpath(QString::fromLatin1(name)));
        tree = root + QStringLiteral("/tree");
        for (const char *name : {"a.txt", "b.dat", "c.csv", "D.TXT", ".hidden.txt", "notes"})
            makeFile(tree + QLatin1Char('/') + QString::fromLatin1(name));
        // The link to b.dat counts as a file and is listed. The dangling link and the pipe fit
        // *.txt as well, but must stay out of the file list.
        ASSERT_TRUE(QFile::link(tree + QStringLiteral("/b.dat"), tree + QStringLiteral("/link.dat")));
        ASSERT_TRUE(QFile::link(tree + QStringLiteral("/missing"), tree + QStringLiteral("/dangling.txt")));
        ASSERT_EQ(::mkfifo(QFile::encodeName(tree + QStringLiteral("/pipe.txt")).constData(), 0600), 0);
    }

    void TearDown() override
    {
        // The temporary directory is removed when the fixture is destroyed, after TearDown. Giving
        // the owner access again lets that removal go through the locked directory; for tests that
        // never locked it this changes nothing that matters.
        QFile::setPermissions(tree + QStringLiteral("/locked"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // Takes all permissions from the directory and returns its path. TearDown gives them back, so
    // a test need not do so itself, even when it fails or is skipped half way.
    QString lock()
    {
        const QString locked = tree + QStringLiteral("/locked");
        EXPECT_TRUE(QFile::setPermissions(locked, {}));
        return locked;
    }

    QTemporaryDir temporary;
    QString root;
    QString tree;
};

// The names a directory list shows for a path: one per ancestor from the root.
QStringList chainOf(const QString &path)
{
    // Splitting drops the leading separator, so the root is put back as an entry of its own:
    // /a/tree becomes "/", "a", "tree", and "/" alone becomes just "/".
    QStringList names = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    names.prepend(QStringLiteral("/"));
    return names;
}

TEST_F(FileListsTest, FileListMatchesPatternsWithoutRegardToCaseAndSortsByName)
{
    struct Case {
        const char *name;
        const char *pattern;
        QStringList shown;
    };
    // D.TXT stands between b.dat and link.dat, which shows an order without regard to case; by
    // character codes it would come first. Blanks around a pattern and empty parts between
    // semicolons are ignored. The hidden file appears in no row, not even under the empty pattern.
    const Case cases[] = {
        {"the figure file pattern", "*.txt;*.dat", {"a.txt", "b.dat", "D.TXT", "link.dat"}},
        {"one wildcard", "*.csv", {"c.csv"}},
        {"blanks and empty parts", " *.dat ; ;*.csv", {"b.dat", "c.csv", "link.dat"}},
        {"question mark", "?.dat", {"b.dat"}},
        {"character class", "[ab].*", {"a.txt", "b.dat"}},
        {"upper-case pattern", "*.TXT", {"a.txt", "D.TXT"}},
        {"empty pattern lists every file", "", {"a.txt", "b.dat", "c.csv", "D.TXT", "link.dat", "notes"}},
        {"nothing matches", "*.zip", {}},
    };
    // The path is set once and the same list serves all rows, so setPattern has to read the
    // directory again by itself.
    FileList files;
    ASSERT_TRUE(files.setPath(tree));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        files.setPattern(QString::fromLatin1(c.pattern));
        EXPECT_EQ(shownNames(files), c.shown);
    }
}

TEST_F(FileListsTest, FileListFollowsThePathAndRejectsWhatIsNoDirectory)
{
    FileList files;
    files.setPattern(QStringLiteral("*.txt;*.dat"));
    // A pattern without a path lists nothing.
    EXPECT_TRUE(shownNames(files).isEmpty());

    // The path is stored in its cleaned form: Alpha/../ resolves to the tree itself, without the
    // trailing separator.
    ASSERT_TRUE(files.setPath(tree + QStringLiteral("/Alpha/../")));
    EXPECT_EQ(files.path(), tree);
    const QStringList listed = shownNames(files);
    ASSERT_FALSE(listed.isEmpty());

    // An empty path, a missing entry and a regular file are refused. A refusal leaves both the
    // path and the listed names as they were.
    for (const QString &bad : {QString(), tree + QStringLiteral("/missing"), tree + QStringLiteral("/a.txt")}) {
        SCOPED_TRACE(bad.toStdString());
        EXPECT_FALSE(files.setPath(bad));
        EXPECT_EQ(files.path(), tree);
        EXPECT_EQ(shownNames(files), listed);
    }

    // An empty directory is a valid path: the call succeeds and the old names are gone, unlike
    // after a refusal.
    ASSERT_TRUE(files.setPath(tree + QStringLiteral("/beta")));
    EXPECT_TRUE(shownNames(files).isEmpty());
}

// Writes a file whose name is given as raw bytes, as the file system keeps it.
void makeFileNamed(const QString &directory, const QByteArray &name)
{
    // Only the directory goes through encodeName; the name is appended as raw bytes, because a
    // QString could not carry bytes that are not valid text. The file is then made with open(),
    // which takes those bytes unchanged.
    const QByteArray path = QFile::encodeName(directory) + '/' + name;
    const int descriptor = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(descriptor, 0) << path.toStdString();
    ASSERT_EQ(::write(descriptor, "1,2,3,4\n", 8), 8);
    ::close(descriptor);
}

// Names are bytes on Linux: ones that are not UTF-8 (Latin-1 from an old
// system, a cut multi-byte character) and ones with control characters are
// listed under a readable rendering, and the list keeps the real bytes.
TEST_F(FileListsTest, FileListShowsNamesThatAreNotUtf8AndKeepsTheirBytes)
{
    const QString odd = root + QStringLiteral("/odd");
    ASSERT_TRUE(QDir().mkpath(odd));
    struct Case {
        const char *name;
        QByteArray bytes;
        QString shown;
    };
    // Each byte that cannot be decoded is shown as one replacement character, so the two bytes FF
    // FE give two of them. A line end gets the same character, though it is valid UTF-8, because
    // it would break the row.
    const QString replacement(QChar::ReplacementCharacter);
    const Case cases[] = {
        {"Latin-1", QByteArray("caf\xe9.txt"), QStringLiteral("caf") + replacement + QStringLiteral(".txt")},
        {"bytes that never start UTF-8", QByteArray("\xff\xfe.dat"), replacement + replacement + QStringLiteral(".dat")},
        {"a cut multi-byte character", QByteArray("cut\xc3.txt"), QStringLiteral("cut") + replacement + QStringLiteral(".txt")},
        {"a line end", QByteArray("two\nlines.txt"), QStringLiteral("two") + replacement + QStringLiteral("lines.txt")},
        {"valid UTF-8", QByteArray("\xc3\xa9t\xc3\xa9.txt"), QStringLiteral("\u00e9t\u00e9.txt")},
    };
    for (const Case &c : cases)
        makeFileNamed(odd, c.bytes);

    FileList files;
    files.setPattern(QStringLiteral("*.txt;*.dat"));
    ASSERT_TRUE(files.setPath(odd));
    show(files);
    const QStringList shown = shownNames(files);
    // The size is compared as well as the names, so that an additional or doubled row would also
    // fail.
    EXPECT_EQ(shown.size(), int(std::size(cases)));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(shown.contains(c.shown)) << c.shown.toStdString();
        click(files, c.shown);
        EXPECT_EQ(files.fileName(), c.shown);
        // The shown name has lost the real byte: E9 appears as the replacement character. Only the
        // bytes can name the file to the system again.
        EXPECT_EQ(files.fileNameBytes(), c.bytes);
    }
}

TEST_F(FileListsTest, FileNameAndDoubleClickComeFromTheUser)
{
    FileList files;
    files.setPattern(QStringLiteral("*.txt;*.dat"));
    ASSERT_TRUE(files.setPath(tree));
    show(files);
    EXPECT_EQ(files.fileName(), QString());

    QStringList named;
    // The handler asks for the file name while the signal is being sent, so the selection must
    // already be up to date at that moment.
    QObject::connect(&files, &FileList::doubleClicked, &files, [&] { named.append(files.fileName()); });

    click(files, QStringLiteral("b.dat"));
    EXPECT_EQ(files.fileName(), QStringLiteral("b.dat"));
    // A single click selects the file but must not send doubleClicked.
    EXPECT_TRUE(named.isEmpty());

    doubleClick(files, QStringLiteral("D.TXT"));
    EXPECT_EQ(named, QStringList{QStringLiteral("D.TXT")});

    // Enter on a row sends the same signal as a double click, so listeners need only one
    // connection.
    pressEnterOn(files, QStringLiteral("a.txt"));
    EXPECT_EQ(named, (QStringList{QStringLiteral("D.TXT"), QStringLiteral("a.txt")}));

    // Setting the same path again clears the selection. Enter then has no file to act on and the
    // count of signals stays at 2.
    ASSERT_TRUE(files.setPath(tree));
    EXPECT_EQ(files.fileName(), QString());
    QTest::keyClick(viewOf(files), Qt::Key_Return);
    EXPECT_EQ(named.size(), 2);
}

TEST_F(FileListsTest, DirectoryListShowsAncestorsThenVisibleSubdirectories)
{
    DirectoryList directories;
    EXPECT_EQ(directories.path(), QString());

    std::vector<std::pair<QString, QStringList>> seen;
    // Path and names are both recorded inside the handler, to show the state a listener sees
    // during the signal and not the one after the call.
    QObject::connect(&directories, &DirectoryList::changed, &directories,
            [&] { seen.emplace_back(directories.path(), shownNames(directories)); });

    ASSERT_TRUE(directories.setPath(tree + QStringLiteral("/gamma/..")));
    // The directory x.txt is listed whatever its name looks like, and .hidden is left out. The
    // ancestors come first, from the root down to the open directory.
    const QStringList expected = chainOf(tree) + QStringList{"Alpha", "beta", "gamma", "locked", "x.txt"};
    EXPECT_EQ(directories.path(), tree);
    EXPECT_EQ(shownNames(directories), expected);
    // The open directory is the current row, the last one of the ancestor part.
    EXPECT_EQ(viewOf(directories)->currentItem()->text(), QStringLiteral("tree"));
    // Emitted once, inside the call, with the new directory already listed.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].first, tree);
    EXPECT_EQ(seen[0].second, expected);

    ASSERT_TRUE(directories.setPath(QStringLiteral("/")));
    EXPECT_EQ(shownNames(directories).first(), QStringLiteral("/"));
    EXPECT_EQ(seen.size(), 2u);
}

// Only directories are offered, and links to them: not what merely looks
// like one through a link (a FIFO, a device, a regular file, nothing).
TEST_F(FileListsTest, DirectoryListOffersDirectoriesOnly)
{
    const QString odd = root + QStringLiteral("/odd");
    ASSERT_TRUE(QDir().mkpath(odd + QStringLiteral("/real")));
    const QByteArray at = QFile::encodeName(odd);
    ASSERT_EQ(::mkfifo((at + "/fifo").constData(), 0600), 0);
    // The entry to-file climbs out of odd to the fixture's a.txt, a regular file. Only to-real and
    // to-root end at directories, and these two join the directory real in the expected list.
    const std::pair<const char *, QByteArray> links[] = {
        {"to-fifo", at + "/fifo"}, {"to-zero", "/dev/zero"},     {"to-urandom", "/dev/urandom"},
        {"to-null", "/dev/null"},  {"to-file", at + "/../tree/a.txt"}, {"dangling", at + "/missing"},
        {"to-real", at + "/real"}, {"to-root", "/"},
    };
    for (const auto &[name, target] : links)
        ASSERT_EQ(::symlink(target.constData(), (at + '/' + name).constData()), 0) << name;

    DirectoryList directories;
    ASSERT_TRUE(directories.setPath(odd));
    const QStringList expected = chainOf(odd) + QStringList{"real", "to-real", "to-root"};
    EXPECT_EQ(shownNames(directories), expected);
}

// However many subdirectories, they come into the list in one insertion,
// after one for each ancestor.
TEST_F(FileListsTest, DirectoryListAddsTheSubdirectoriesInOneInsertion)
{
    const QString wide = root + QStringLiteral("/wide");
    for (int index = 0; index < 200; ++index)
        ASSERT_TRUE(QDir().mkpath(wide + QStringLiteral("/sub%1").arg(index)));
    DirectoryList directories;
    show(directories);
    // The model sends rowsInserted once for each insertion, however many rows it brings. For a
    // path such as /a/b/wide the ancestor part has 4 entries, which makes 204 rows but only 5
    // signals. The spy has to exist before setPath, or it would miss them.
    QSignalSpy insertions(viewOf(directories)->model(), &QAbstractItemModel::rowsInserted);
    ASSERT_TRUE(directories.setPath(wide));
    EXPECT_EQ(viewOf(directories)->count(), chainOf(wide).size() + 200);
    EXPECT_EQ(insertions.count(), chainOf(wide).size() + 1);
    // Each subdirectory still opens its own directory.
    doubleClick(directories, QStringLiteral("sub137"));
    // Rows added together must still each carry their own path, which opening one from the middle
    // shows.
    EXPECT_EQ(directories.path(), wide + QStringLiteral("/sub137"));
}

TEST_F(FileListsTest, DirectoryListRefusesWhatIsNoDirectoryAndKeepsItsList)
{
    DirectoryList directories;
    ASSERT_TRUE(directories.setPath(tree));
    const QStringList listed = shownNames(directories);
    QSignalSpy changes(&directories, &DirectoryList::changed);

    // The last path would shorten to the tree itself if it were cleaned as text only. It is
    // refused because missing does not exist, while gamma/.. is accepted elsewhere because gamma
    // does.
    for (const QString &bad : {QString(), tree + QStringLiteral("/missing"), tree + QStringLiteral("/a.txt"),
                               tree + QStringLiteral("/missing/..")}) {
        SCOPED_TRACE(bad.toStdString());
        EXPECT_FALSE(directories.setPath(bad));
        EXPECT_EQ(directories.path(), tree);
        EXPECT_EQ(shownNames(directories), listed);
    }
    // A refused path sends no changed signal, so listeners do not read the directory again for
    // nothing.
    EXPECT_EQ(changes.count(), 0);
}

TEST_F(FileListsTest, UserWalksDownAndUpTheTree)
{
    DirectoryList directories;
    ASSERT_TRUE(directories.setPath(tree));
    show(directories);

    // Set only while an input event is being sent. The handler stores it with the path, which
    // tells a signal sent during the action from one put off to the event loop.
    bool insideAction = false;
    std::vector<std::pair<bool, QString>> seen;
    QObject::connect(&directories, &DirectoryList::changed, &directories,
            [&] { seen.emplace_back(insideAction, directories.path()); });

    struct Step {
        const char *name;
        bool byKeyboard;
        QString entry;
        QString expectedPath;
    };
    const QString parentOfTree = QFileInfo(tree).path();
    // The steps build on each other: each entry is looked up in the list the previous step left
    // open, so their order cannot be changed freely.
    const Step steps[] = {
        {"double click into a subdirectory", false, QStringLiteral("Alpha"), tree + QStringLiteral("/Alpha")},
        {"Enter on a subdirectory", true, QStringLiteral("deep"), tree + QStringLiteral("/Alpha/deep")},
        {"double click on an ancestor", false, QStringLiteral("tree"), tree},
        {"Enter on the open directory reads it again", true, QStringLiteral("tree"), tree},
        {"up two levels", false, QFileInfo(parentOfTree).fileName(), parentOfTree},
        {"up to the root", false, QStringLiteral("/"), QStringLiteral("/")},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        seen.clear();
        insideAction = true;
        if (step.byKeyboard)
            pressEnterOn(directories, step.entry);
        else
            doubleClick(directories, step.entry);
        insideAction = false;
        EXPECT_EQ(directories.path(), step.expectedPath);
        // Each step sends exactly one signal, including Enter on the directory that is already
        // open, where the path stays the same.
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_TRUE(seen[0].first) << "changed() came after the action";
        EXPECT_EQ(seen[0].second, step.expectedPath);
        // The text of a row is only the last part of the path; the full path is kept in the row's
        // user data, which also tells apart rows with equal names.
        EXPECT_EQ(viewOf(directories)->currentItem()->data(Qt::UserRole).toString(), step.expectedPath);
    }
}

// The directory list is narrow (137 pixels in the window), and each level of
// the path is indented: however deep the open directory, its entry must
// still start in the left half of the list, where its name can be read.
TEST_F(FileListsTest, OpenDirectoryStaysInViewAtAnyDepth)
{
    QFont font;
    font.setPointSizeF(9.75);
    QString deepest = root + QStringLiteral("/deep");
    ASSERT_TRUE(QDir().mkpath(deepest));
    std::vector<QString> levels;
    // Each level is nested in the one before, so levels[0] is /deep/level1 and depth d is found at
    // index d - 1. The single mkpath after the loop creates the whole chain.
    for (int level = 1; level <= 40; ++level) {
        deepest += QStringLiteral("/level%1").arg(level);
        levels.push_back(deepest);
    }
    ASSERT_TRUE(QDir().mkpath(deepest));

    DirectoryList directories;
    directories.setFont(font);
    directories.resize(137, 114);
    directories.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&directories));
    QListWidget *view = viewOf(directories);
    // The base colour is the empty background of the list; whatever differs from it counts as
    // drawn in the scan below.
    const QColor base = view->palette().color(QPalette::Base);
    for (int depth : {1, 5, 9, 12, 20, 40}) {
        SCOPED_TRACE("level " + std::to_string(depth));
        ASSERT_TRUE(directories.setPath(levels[std::size_t(depth - 1)]));
        QListWidgetItem *open = view->currentItem();
        ASSERT_NE(open, nullptr);
        ASSERT_EQ(open->text(), QStringLiteral("level%1").arg(depth));
        const QImage shot = view->viewport()->grab().toImage();
        // Cut to the viewport, because an indented or scrolled row can reach beyond what is
        // visible, and only visible pixels can be looked up in the grabbed picture.
        const QRect row = view->visualItemRect(open).intersected(view->viewport()->rect());
        ASSERT_FALSE(row.isEmpty()) << "the open directory is scrolled out of view";
        int leftmost = -1;
        // Goes through the row column by column from the left. A column as high as the row is
        // blank when all its pixels have the base colour: with a height of 20, a count of 19
        // already means something is drawn. The first such column ends the loop, and -1 remains if
        // there is none.
        for (int x = row.left(); x <= row.right() && leftmost < 0; ++x) {
            if (pixelsOf(shot, QRect(x, row.top(), 1, row.height()), base) < row.height())
                leftmost = x;
        }
        EXPECT_GE(leftmost, 0) << "nothing of the open directory's entry is drawn in the list";
        EXPECT_LE(leftmost, view->viewport()->width() / 2);
    }
}

TEST_F(FileListsTest, UnreadableDirectoryIsShownButCannotBeOpened)
{
    const QString locked = lock();
    // Asked after locking, since the answer depends on whether the directory can still be read
    // with its mode bits cleared.
    if (!permissionsAreEnforced(locked))
        GTEST_SKIP() << "running with root permissions: a chmod 000 directory stays readable";

    DirectoryList directories;
    // The directory list refuses a directory it cannot read, though it shows it as an entry of its
    // parent.
    EXPECT_FALSE(directories.setPath(locked));
    ASSERT_TRUE(directories.setPath(tree));
    show(directories);
    const QStringList listed = shownNames(directories);
    ASSERT_TRUE(listed.contains(QStringLiteral("locked")));
    QSignalSpy changes(&directories, &DirectoryList::changed);

    // Both ways of opening must leave path, rows and signal count untouched.
    doubleClick(directories, QStringLiteral("locked"));
    pressEnterOn(directories, QStringLiteral("locked"));
    EXPECT_EQ(directories.path(), tree);
    EXPECT_EQ(shownNames(directories), listed);
    EXPECT_EQ(changes.count(), 0);

    FileList files;
    // The file list behaves differently from the directory list here: it accepts the unreadable
    // directory as its path and shows it as empty.
    EXPECT_TRUE(files.setPath(locked));
    EXPECT_TRUE(shownNames(files).isEmpty());
}

// Sets an environment variable for the length of a scope and puts the former state back at its
// end, so that the tests after it see the usual environment even when an assertion leaves the
// scope early.
class EnvironmentOverride {
public:
    EnvironmentOverride(const char *name, const QByteArray &value)
        : name_(name)
        , had_(qEnvironmentVariableIsSet(name))
        , old_(qgetenv(name))
    {
        // The member initialisers have already read the old value at this point; setting the
        // variable any earlier would lose it.
        qputenv(name, value);
    }
    ~EnvironmentOverride()
    {
        // A variable that was not set before is removed again and not left empty, because the two
        // states are different to code that asks whether it is set.
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }
    // A copy would restore the variable a second time, possibly in the middle of another override.
    EnvironmentOverride(const EnvironmentOverride &) = delete;
    EnvironmentOverride &operator=(const EnvironmentOverride &) = delete;

private:
    // Only the pointer is kept, so the name has to outlive the object; the string literals used
    // here do.
    const char *name_;
    bool had_;
    QByteArray old_;
};

TEST_F(FileListsTest, StartDirectoryFallsBackToHomeThenRoot)
{
    // The real environment differs between machines, so this part asks only for a directory that
    // can be opened, not for a particular one.
    const QFileInfo usual(startDirectory());
    EXPECT_TRUE(usual.isDir());
    DirectoryList directories;
    EXPECT_TRUE(directories.setPath(usual.filePath()));

    const QByteArray missing = QFile::encodeName(root + QStringLiteral("/missing"));
    {
        // Both variables name existing directories here, and TMPDIR wins over HOME.
        EnvironmentOverride temporaryDirectory("TMPDIR", QFile::encodeName(tree + QStringLiteral("/Alpha")));
        EnvironmentOverride home("HOME", QFile::encodeName(tree + QStringLiteral("/beta")));
        EXPECT_EQ(startDirectory(), tree + QStringLiteral("/Alpha"));
    }
    {
        EnvironmentOverride temporaryDirectory("TMPDIR", missing);
        EnvironmentOverride home("HOME", QFile::encodeName(tree + QStringLiteral("/beta")));
        EXPECT_EQ(startDirectory(), tree + QStringLiteral("/beta"));
    }
    {
        // TMPDIR names a regular file and HOME something that does not exist. Both are passed
        // over, which leaves the root as the last resort.
        EnvironmentOverride temporaryDirectory("TMPDIR", QFile::encodeName(tree + QStringLiteral("/a.txt")));
        EnvironmentOverride home("HOME", missing);
        EXPECT_EQ(startDirectory(), QStringLiteral("/"));
    }
}

TEST(JoinPath, AlwaysPutsOneSeparatorBetween)
{
    struct Case {
        const char *name;
        const char *directory;
        const char *fileName;
        const char *expected;
    };
    // A separator is added only when the directory does not already end in one, so the root gives
    // /fig.txt and not //fig.txt. With an empty file name the separator is still added: /tmp
    // becomes /tmp/.
    const Case cases[] = {
        {"plain", "/tmp", "fig.txt", "/tmp/fig.txt"},
        {"root", "/", "fig.txt", "/fig.txt"},
        {"directory ending in a separator", "/tmp/", "fig.txt", "/tmp/fig.txt"},
        {"no file name", "/tmp", "", "/tmp/"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(joinPath(QString::fromLatin1(c.directory), QString::fromLatin1(c.fileName)),
                  QString::fromLatin1(c.expected));
    }
}

} // namespace
} // namespace dedurovaz
