/*
 * Drives the panel window as a user would and checks the table of figure rows against the figure
 * count, the manual and automatic options, runs and loaded files. The fixture holds the shared
 * steps: small helpers change the count, click options, and read or write one row, while two
 * larger ones assert the complete state of a built table and of one taken down. The tests build
 * the table first, change something, then compare whole rows as text. The count set on the scroll
 * bar decides how many rows must exist, so most checks pass it along as the expected value.
 */
#include <functional>

#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include "platform/widgets/file_lists.h"

#include "files/figure_file.h"
#include "tests/support/hostile_figure_files.h"
#include "tests/support/panel_window.h"

namespace dedurovaz {

// Outside the unnamed namespace, where GoogleTest's lookup finds it.
std::ostream &operator<<(std::ostream &out, const FigureRow<QString> &row)
{
    // Lets a failed comparison of rows print its texts joined by commas, such as 4,200,150,30, in
    // place of raw bytes.
    return out << (QStringList{row.points, row.x, row.y, row.radius}.join(',').toStdString());
}

namespace {

using Row = FigureRow<QString>;

// Adds the table's helpers to the window, clock and message recorder that the base fixture
// supplies. Helpers that return void may use ASSERT macros, but these leave only the helper, so
// the calling test still goes on.
class ManualTableTest : public PanelTest {
protected:
    void setCount(int count) { vsNumFigs().setValue(count); }
    void chooseManual() { click(option("optGenMan")); }
    void chooseAutomatic() { click(option("optGenAut")); }

    // Reads the four boxes back in the member order of the row: points, x, y, radius. The braces
    // fill the row by position, so this order has to match the one used in the tests' literals.
    Row row(int r)
    {
        return {table().txtPts().at(r).text(), table().txtX().at(r).text(), table().txtY().at(r).text(),
                table().txtRad().at(r).text()};
    }
    // Sets the texts directly, without key events or focus changes. Column indexes both the boxes
    // and the texts, so the two cannot drift apart.
    void fill(int r, const Row &texts)
    {
        const FigureRow<QLineEdit *> boxes = table().rowBoxes(r);
        for (const Column column : kColumns)
            boxes[column]->setText(texts[column]);
    }
    // The lists are found by object name because they belong to the window. Renaming either widget
    // makes findChild return null here.
    DirectoryList &dirDir() { return *window.findChild<DirectoryList *>("dirDir"); }
    FileList &fFiles() { return *window.findChild<FileList *>("fFiles"); }

    // The load button, the directory list opened on the directory, then a
    // click on the file to select it and a double click, through the window.
    void loadThroughLists(const QString &directory, const QString &file)
    {
        click(table().cmdFileIO());
        EXPECT_TRUE(dirDir().isVisible());
        EXPECT_TRUE(fFiles().isVisible());
        ASSERT_TRUE(dirDir().setPath(directory));
        auto *view = fFiles().findChild<QListWidget *>();
        // The list must show the name exactly once. The check stops the helper before front() is
        // called on an empty result.
        const QList<QListWidgetItem *> items = view->findItems(file, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1);
        // An item outside the visible part has a rectangle outside the viewport, and the click
        // would miss it. Scrolling first brings its centre within reach.
        view->scrollToItem(items.front());
        // The item's rectangle is in viewport coordinates, while the clicks go to the window's
        // native handle, so the point is mapped to the window.
        const QPoint at = view->viewport()->mapTo(&window, view->visualItemRect(items.front()).center());
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(window.windowHandle(), Qt::LeftButton, {}, at);
    }

    QList<QWidget *> rowElements(int r)
    {
        return {&table().lblFigI().at(r), &table().txtPts().at(r), &table().txtX().at(r), &table().txtY().at(r),
                &table().txtRad().at(r)};
    }

    // The table built for count rows: headings shown, rows 0 to count - 1
    // shown at their places with their captions, no row count, and the load
    // button under the last row.
    void expectBuilt(int count)
    {
        for (QLabel *heading : {&table().lblPts(), &table().lblX(), &table().lblY(), &table().lblRadius()})
            EXPECT_TRUE(heading->isVisible()) << heading->objectName().toStdString();
        for (int r = 0; r < count; ++r) {
            SCOPED_TRACE("row " + std::to_string(r));
            ASSERT_TRUE(table().lblFigI().isLoaded(r));
            // Captions count from one and rows from zero: row 0 reads "Fig 1".
            EXPECT_EQ(table().lblFigI().at(r).text(), QString("Fig %1").arg(r + 1));
            // Left edges of the caption, points, x, y and radius columns, in the order rowElements
            // returns them. Rows are 30 apart from a top of 64, so row 2 sits at 124.
            const int lefts[] = {344, 384, 432, 480, 528};
            const QList<QWidget *> elements = rowElements(r);
            for (int column = 0; column < 5; ++column) {
                EXPECT_EQ(elements[column]->geometry(), QRect(lefts[column], 64 + 30 * r, 41, 25)) << column;
                EXPECT_TRUE(elements[column]->isVisible()) << column;
            }
        }
        // Row count is the first one past the end. Checking it in each column catches a row that
        // was only partly removed.
        for (const ControlArray<QLineEdit> *column : {&table().txtPts(), &table().txtX(), &table().txtY(),
                                                      &table().txtRad()})
            EXPECT_FALSE(column->isLoaded(count));
        EXPECT_FALSE(table().lblFigI().isLoaded(count));
        // The button sits one row step below the last row's top: with three rows that row is at
        // 124 and the button at 154.
        EXPECT_EQ(table().cmdFileIO().pos(), QPoint(432, 94 + 30 * (count - 1)));
        EXPECT_TRUE(table().cmdFileIO().isVisible());
        EXPECT_EQ(table().rowsloaded(), count);
        EXPECT_EQ(vsNumFigs().value(), count);
    }

    // The table taken down: row 0 alone, hidden and empty.
    void expectDown()
    {
        // The casts give the list a single element type, since labels and a button are mixed.
        // isHidden tests the widget's own hidden state, which isVisible would blur with that of
        // its parents.
        for (QWidget *control : {static_cast<QWidget *>(&table().lblPts()), static_cast<QWidget *>(&table().lblX()),
                                 static_cast<QWidget *>(&table().lblY()),
                                 static_cast<QWidget *>(&table().lblRadius()),
                                 static_cast<QWidget *>(&table().cmdFileIO())})
            EXPECT_TRUE(control->isHidden()) << control->objectName().toStdString();
        for (QWidget *element : rowElements(0))
            EXPECT_TRUE(element->isHidden());
        // Row 0 is never unloaded, so it has to be emptied as well as hidden. A default row holds
        // null strings, which compare equal to empty ones.
        EXPECT_EQ(row(0), Row{});
        EXPECT_FALSE(table().lblFigI().isLoaded(1));
        EXPECT_FALSE(table().txtRad().isLoaded(1));
        EXPECT_EQ(table().rowsloaded(), 0);
    }
};

TEST_F(ManualTableTest, ChoosingManualBuildsOneEmptyRowPerFigure)
{
    // Going back to automatic at the end of each pass makes every count build from a table that is
    // down, not from the previous rows.
    for (int count : {1, 3, 30}) {
        SCOPED_TRACE(count);
        setCount(count);
        chooseManual();
        expectBuilt(count);
        for (int r = 0; r < count; ++r)
            EXPECT_EQ(row(r), Row{});
        chooseAutomatic();
    }
    EXPECT_TRUE(messages.events.isEmpty());
}

TEST_F(ManualTableTest, RowTextsAreTheRowsBelowTheCountThatExist)
{
    setCount(3);
    chooseManual();
    fill(0, {"4", "5", "6", "7"});
    fill(2, {"1", "", "x", "-2"});
    // Row 2 is filled but lies at the limit, so asking for two must leave it out. An empty row
    // still takes its place in the result.
    const std::vector<FigureTexts> two = table().rowTexts(2);
    ASSERT_EQ(two.size(), 2U);
    EXPECT_EQ(two[0], (FigureTexts{"4", "5", "6", "7"}));
    EXPECT_EQ(two[1], FigureTexts{});
    const std::vector<FigureTexts> beyond = table().rowTexts(5);
    ASSERT_EQ(beyond.size(), 3U) << "only the rows there are";
    EXPECT_EQ(beyond[2], (FigureTexts{"1", "", "x", "-2"}));

    // Changes one box and leaves its neighbours: only the "x" in row 2 becomes 100.
    table().setEntry(2, Column::Y, "100");
    EXPECT_EQ(row(2), (Row{"1", "", "100", "-2"}));
}

TEST_F(ManualTableTest, AStepAddsAnEmptyRowOrRemovesTheLast)
{
    setCount(3);
    chooseManual();
    expectBuilt(3);
    fill(0, {"5", "6", "7", "8"});
    fill(2, {"9", "9", "9", "9"});

    // Stepping down raises the count and stepping up lowers it, here from 3 to 4.
    stepDown();
    expectBuilt(4);
    EXPECT_EQ(txtNumfigs().text(), "4");
    EXPECT_EQ(row(3), Row{}) << "a new row is empty even when row 0 is not";
    EXPECT_EQ(row(0), (Row{"5", "6", "7", "8"}));
    fill(3, {"1", "2", "3", "4"});

    stepUp();
    expectBuilt(3);
    EXPECT_EQ(row(2), (Row{"9", "9", "9", "9"}));
    stepDown();
    expectBuilt(4);
    EXPECT_EQ(row(3), Row{}) << "a removed row's texts are gone";

    for (int count = 3; count >= 1; --count) {
        stepUp();
        expectBuilt(count);
    }
    // The count is already 1, so this further step must change neither the count nor row 0.
    stepUp();
    expectBuilt(1);
    EXPECT_EQ(row(0), (Row{"5", "6", "7", "8"}));
    EXPECT_TRUE(messages.events.isEmpty());
}

TEST_F(ManualTableTest, NewRowsFollowTheRowAboveInTheFocusOrder)
{
    setCount(2);
    chooseManual();
    stepDown();
    QStringList chain;
    // Walks the focus chain from the first points box to the start button, keeping only widgets
    // that Tab can reach. Boxes in a column share an object name, so the y position is added to
    // tell the rows apart.
    for (QWidget *w = &table().txtPts().at(0); w != &cmdStart(); w = w->nextInFocusChain())
        if (w->focusPolicy() & Qt::TabFocus)
            chain << QString("%1(%2)").arg(w->objectName()).arg(w->y());
    EXPECT_EQ(chain.join(' ').toStdString(), "txtPts(64) txtX(64) txtY(64) txtRad(64) txtPts(94) txtX(94) txtY(94) "
                                             "txtRad(94) txtPts(124) txtX(124) txtY(124) txtRad(124)");
}

TEST_F(ManualTableTest, AnyOtherChangeOfTheCountLeavesExactlyTheRowsOfTheCount)
{
    setCount(3);
    chooseManual();
    // Each row gets its own points value, 3, 4 and 5, so a row that moved or was copied shows up
    // in the comparison.
    for (int r = 0; r < 3; ++r)
        fill(r, {QString::number(r + 3), "10", "20", "30"});

    struct Case {
        const char *name;
        std::function<void()> change;
        int count;
    };
    // The cases run in order on one table, each starting from the count the last one left. "012"
    // gives 12 again, and the rejected 0 ends at a count of 1.
    const Case cases[] = {
        {"typed 7 over 3", [&] { paste(txtNumfigs(), "7"); }, 7},
        {"typed 2 over 7", [&] { paste(txtNumfigs(), "2"); }, 2},
        {"dragged to 12", [&] { vsNumFigs().setSliderPosition(12); }, 12},
        {"typed 012 over 12", [&] { paste(txtNumfigs(), "012"); }, 12},
        {"rejected 0", [&] { paste(txtNumfigs(), "0"); }, 1},
        {"typed 30 over 1", [&] { paste(txtNumfigs(), "30"); }, 30},
        {"dragged to 4", [&] { vsNumFigs().setSliderPosition(4); }, 4},
    };
    // Rows below the lowest count reached so far keep their texts. It goes 3, 2, then 1 after the
    // rejected 0, so growing to 30 brings back only row 0's texts and leaves 29 empty rows.
    int survivors = 3;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        expectBuilt(c.count);
        survivors = std::min(survivors, c.count);
        for (int r = 0; r < c.count; ++r) {
            const Row expected = r < survivors ? Row{QString::number(r + 3), "10", "20", "30"} : Row{};
            EXPECT_EQ(row(r), expected) << "row " << r;
        }
    }
}

TEST_F(ManualTableTest, ChoosingAutomaticTakesTheTableDown)
{
    setCount(5);
    chooseManual();
    fill(0, {"4", "100", "100", "20"});
    fill(4, {"4", "100", "100", "20"});
    chooseAutomatic();
    expectDown();

    // Automatic: the count moves, the table stays down.
    stepDown();
    setCount(9);
    expectDown();

    // The rows are built from the count as it is now, 9, not from the 5 in force when the table
    // was taken down. None of the old texts return.
    chooseManual();
    expectBuilt(9);
    for (int r = 0; r < 9; ++r)
        EXPECT_EQ(row(r), Row{});
}

TEST_F(ManualTableTest, ClickingTheChosenOptionChangesNothing)
{
    setCount(3);
    chooseManual();
    fill(1, {"4", "5", "6", "7"});
    // The option is already chosen, so a second click must not rebuild the table and lose the
    // texts in row 1.
    chooseManual();
    expectBuilt(3);
    EXPECT_EQ(row(1), (Row{"4", "5", "6", "7"}));

    chooseAutomatic();
    chooseAutomatic();
    expectDown();
}

TEST_F(ManualTableTest, AManualRunDrawsTheTableAndBringsItBack)
{
    txtRunTime().setText("1");
    setCount(2);
    chooseManual();
    fill(0, {"4", "200", "150", "30"});
    // Starts false so that the test also fails if the scheduled callback never runs.
    bool hiddenDuringRun = false;
    // Looks at the table in the middle of the run, from the test's clock. It has to be scheduled
    // before the click that starts the run.
    time.at(time.now() + std::chrono::milliseconds(300), [&] {
        hiddenDuringRun = table().txtPts().at(0).isHidden() && table().txtPts().at(1).isHidden() &&
                          table().lblPts().isHidden() && table().cmdFileIO().isHidden();
    });
    click(cmdStart());
    EXPECT_TRUE(hiddenDuringRun);
    // Row 0 holds valid numbers. Each of row 1's four empty boxes gives one message, and the
    // defaults 3, 100, 100 and 50 appear once the table is back.
    EXPECT_EQ(messages.texts.size(), 4) << "row 1 was empty";
    EXPECT_EQ(messages.beeps, 0);
    EXPECT_TRUE(table().txtPts().at(0).isHidden()) << "the table stays hidden over the last frame";

    // The second click on the same button ends the display of the last frame and brings the table
    // back, with corrected values in the boxes.
    click(cmdStart());
    expectBuilt(2);
    EXPECT_EQ(row(0), (Row{"4", "200", "150", "30"}));
    EXPECT_EQ(row(1), (Row{"3", "100", "100", "50"}));
}

TEST_F(ManualTableTest, AFileLoadedInTheWindowIsCheckedAtTheNextRun)
{
    QTemporaryDir fixtures;
    ASSERT_TRUE(fixtures.isValid());
    QFile file(fixtures.filePath("negative.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The x of -100 is cut to "-10" by the box. That is still negative, so loading passes in
    // silence and the run corrects it to 100.
    file.write("3,-100,100,20\n");
    file.close();

    txtRunTime().setText("1");
    chooseManual();
    loadThroughLists(fixtures.path(), "negative.txt");
    EXPECT_EQ(fFiles().path(), dirDir().path()) << "the file list follows the directory list";
    EXPECT_EQ(row(0), (Row{"3", "-10", "100", "20"})) << "a box keeps three characters";
    EXPECT_TRUE(messages.texts.isEmpty());

    click(cmdStart());
    // Exactly one message is expected, so the table must hold just the one loaded row; an empty
    // row would add four more.
    EXPECT_EQ(messages.texts, QStringList{"X must be on screen.  Setting to 100"});
    EXPECT_TRUE(fFiles().isHidden());
    EXPECT_TRUE(dirDir().isHidden());

    click(cmdStart());
    EXPECT_EQ(row(0), (Row{"3", "100", "100", "20"}));
    EXPECT_TRUE(fFiles().isHidden()) << "the lists come back only through the load button";
}

// Files no figure file should be, loaded through the window's lists into
// the table: the whole records before the fault fill the first rows as the
// boxes keep them, the rows after them stay empty, one message says why the
// load stopped, and neither the count nor the table's rows nor the lists
// change.
TEST_F(ManualTableTest, HostileFilesFillOnlyTheRowsOfTheirWholeRecords)
{
    QTemporaryDir fixtures;
    ASSERT_TRUE(fixtures.isValid());
    chooseManual();
    for (const testing::HostileFigureFile &c : testing::hostileFigureFiles()) {
        SCOPED_TRACE(c.name);
        setCount(c.count);
        // Rows that survive the change of count keep the last case's texts, which would pass for
        // loaded values. Clearing them makes each filled box come from this file.
        for (int r = 0; r < c.count; ++r)
            fill(r, {});
        // Cleared after the setup, so only messages from the load are compared.
        messages.clear();
        testing::writeHostileFile(QFile::encodeName(fixtures.path()).toStdString(), "hostile.txt", c);
        loadThroughLists(fixtures.path(), "hostile.txt");

        for (int r = 0; r < c.count; ++r) {
            // Stays empty for rows past the whole records. The others hold each number cut to
            // three characters, so 1000 would show as "100".
            Row expected;
            if (r < static_cast<int>(c.records.size())) {
                const FigureNumbers &record = c.records[static_cast<std::size_t>(r)];
                expected = {QString::number(record.points).left(3), QString::number(record.x).left(3),
                            QString::number(record.y).left(3), QString::number(record.radius).left(3)};
            }
            EXPECT_EQ(row(r), expected) << "row " << r;
        }
        // An empty message stands for a load that reports nothing, and then no message may have
        // been recorded.
        const std::string message = loadMessage(c.outcome);
        EXPECT_EQ(messages.texts, message.empty() ? QStringList() : QStringList{QString::fromStdString(message)});
        EXPECT_EQ(vsNumFigs().value(), c.count);
        EXPECT_EQ(table().rowsloaded(), c.count);
        EXPECT_TRUE(fFiles().isVisible());
        // Every case reuses the same file name, so the old file must be gone before the next one
        // is written.
        ASSERT_TRUE(QFile::remove(fixtures.filePath("hostile.txt")));
    }
}

// Text pasted into every box of a row, as a hostile user might: the boxes
// keep their first three characters, and what is not plain digits gets its
// message and default when the run starts.
TEST_F(ManualTableTest, PastedTextInEveryBoxIsCutAndChecked)
{
    // The wordings for x and y differ by a single space: two spaces before "Setting" when the text
    // is not digits, one when the number is beyond the screen. The comparison is exact, so the
    // spacing matters.
    const QString points = "Number of points must be at least 3.  Setting to 3";
    const QString pointsCapped = "Number of points must be at most 30.  Setting to 30";
    const QString xNotDigits = "X must be on screen.  Setting to 100";
    const QString xBeyond = "X must be on screen. Setting to 100";
    const QString yNotDigits = "Y must be on screen.  Setting to 100";
    const QString yBeyond = "Y must be on screen. Setting to 100";
    const QString radius = "Radius must be nonnegative. Setting to 50";
    const QStringList allFour{points, xNotDigits, yNotDigits, radius};
    // The last two members are the messages of the first click and the row after the second. For a
    // paste of fours the boxes keep 444: points are capped at 30, x and y fit the screen, and the
    // radius has no upper limit, so one message appears.
    struct Case {
        const char *name;
        QString pasted;
        QStringList messages;
        Row after;
    };
    // The offscreen screen is 800 x 600: 999 lies beyond it, 444 on it.
    const Case cases[] = {
        {"1,000 digits", QString(1000, QLatin1Char('4')), {pointsCapped}, {"30", "444", "444", "444"}},
        {"1,000 digits beyond the surface", QString(1000, QLatin1Char('9')), {pointsCapped, xBeyond, yBeyond},
         {"30", "100", "100", "999"}},
        {"1,000 letters", QString(1000, QLatin1Char('z')), allFour, {"3", "100", "100", "50"}},
        {"Arabic-Indic digits", QString::fromUtf8("\xd9\xa5\xd9\xa0"), allFour, {"3", "100", "100", "50"}},
        {"fullwidth digits", QString::fromUtf8("\xef\xbc\x95"), allFour, {"3", "100", "100", "50"}},
        {"control characters", QStringLiteral("\x01\x7f") + QChar(0), allFour, {"3", "100", "100", "50"}},
        {"digits behind a control character", QStringLiteral("\x1b") + QStringLiteral("12"), allFour,
         {"3", "100", "100", "50"}},
    };
    txtRunTime().setText("1");
    chooseManual();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        for (QLineEdit *box : {&table().txtPts().at(0), &table().txtX().at(0), &table().txtY().at(0),
                               &table().txtRad().at(0)}) {
            paste(*box, c.pasted);
            EXPECT_LE(box->text().size(), 3);
        }
        // The first click starts the run and gives the messages. The table is hidden until the
        // second click, after which row 0 shows the corrected values.
        click(cmdStart());
        EXPECT_EQ(messages.texts, c.messages);
        click(cmdStart());
        EXPECT_EQ(row(0), c.after);
    }
}

} // namespace
} // namespace dedurovaz
