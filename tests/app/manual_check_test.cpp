/*
 * Tests the check of the manual entry table on its own, without the program's window. A table is
 * built on a bare parent widget, its boxes are filled or pasted into, and checkManualRows then
 * runs against a drawing surface of known size with a recorder taking the messages. The tests
 * compare both results of the check: the messages, in order, and the texts left in the boxes after
 * a rejected entry was replaced by its default. Rows must be built before they are filled or read.
 */
#include <array>
#include <vector>

#include <QFont>
#include <QLineEdit>
#include <QWidget>
#include <gtest/gtest.h>

#include "app/manual_check.h"
#include "app/manual_table.h"
#include "platform/ui/qimage_canvas.h"
#include "tests/support/recording_messages.h"

namespace dedurovaz {
namespace {

const char *const kPoints = "Number of points must be at least 3.  Setting to 3";
const char *const kPointsCapped = "Number of points must be at most 30.  Setting to 30";
// The two X messages differ only in the blanks after the full stop, two for an entry that is not
// plain digits and one for a number beyond the surface, so an exact comparison shows which test
// rejected the entry. The Y messages follow the same pattern.
const char *const kXNotDigits = "X must be on screen.  Setting to 100";
const char *const kXBeyond = "X must be on screen. Setting to 100";
const char *const kYNotDigits = "Y must be on screen.  Setting to 100";
const char *const kYBeyond = "Y must be on screen. Setting to 100";
const char *const kRadius = "Radius must be nonnegative. Setting to 50";

using Row = std::array<const char *, 4>;

// A table on a plain parent and a surface of 640 x 480 pixels.
class CheckmanualTest : public ::testing::Test {
protected:
    void build(int rows) { table.buildrows(rows); }

    void fill(int r, const Row &texts)
    {
        table.txtPts().at(r).setText(texts[0]);
        table.txtX().at(r).setText(texts[1]);
        table.txtY().at(r).setText(texts[2]);
        table.txtRad().at(r).setText(texts[3]);
    }
    QStringList row(int r)
    {
        return {table.txtPts().at(r).text(), table.txtX().at(r).text(), table.txtY().at(r).text(),
                table.txtRad().at(r).text()};
    }
    void check(int count) { checkManualRows(table, count, surface, messages); }

    QWidget parent;
    ManualTable table{parent, QFont()};
    QImageCanvas surface{QSize(640, 480), rgb(64, 0, 64)};
    RecordingMessages messages;
};

TEST_F(CheckmanualTest, EachBadEntryHasItsMessageAndDefault)
{
    struct Case {
        const char *name;
        Row entered;
        std::vector<const char *> messages;
        Row after;
    };
    // The surface's own width and height still pass, so 640 and 480 stay while 641 and 481 become
    // 100. A sign, a blank, a point or an exponent makes an entry no number at all, while leading
    // zeros are accepted and kept as typed: 007 is not rewritten to 7.
    const Case cases[] = {
        {"good row", {"5", "320", "240", "40"}, {}, {"5", "320", "240", "40"}},
        {"two points", {"2", "50", "50", "10"}, {kPoints}, {"3", "50", "50", "10"}},
        {"empty row", {"", "", "", ""}, {kPoints, kXNotDigits, kYNotDigits, kRadius}, {"3", "100", "100", "50"}},
        {"on the right and bottom edges", {"3", "640", "480", "0"}, {}, {"3", "640", "480", "0"}},
        {"one beyond the edges", {"3", "641", "481", "0"}, {kXBeyond, kYBeyond}, {"3", "100", "100", "0"}},
        {"zeros", {"0", "0", "0", "0"}, {kPoints}, {"3", "0", "0", "0"}},
        {"negative numbers", {"-4", "-5", "-5", "-1"}, {kPoints, kXNotDigits, kYNotDigits, kRadius},
         {"3", "100", "100", "50"}},
        {"blanks, signs and points", {" 4", "+5", "1.5", "1e2"}, {kPoints, kXNotDigits, kYNotDigits, kRadius},
         {"3", "100", "100", "50"}},
        {"leading zeros", {"007", "010", "020", "000"}, {}, {"007", "010", "020", "000"}},
        {"as many points as a figure holds", {"30", "1", "1", "1"}, {}, {"30", "1", "1", "1"}},
        {"one point more than a figure holds", {"31", "1", "1", "1"}, {kPointsCapped}, {"30", "1", "1", "1"}},
        {"the most points a box holds", {"999", "1", "1", "1"}, {kPointsCapped}, {"30", "1", "1", "1"}},
    };
    // One row serves all the cases, so each pass clears the messages and overwrites all four
    // boxes, leaving nothing of the case before.
    build(1);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        fill(0, c.entered);
        check(1);
        QStringList expected;
        for (const char *text : c.messages)
            expected << text;
        // Comparing the whole list catches a missing, extra or misplaced message; a row's messages
        // come in the order points, X, Y, radius.
        EXPECT_EQ(messages.texts, expected);
        EXPECT_EQ(row(0), QStringList(c.after.begin(), c.after.end()));
        EXPECT_EQ(messages.beeps, 0);
    }
}

// Text pasted into every box of a row, as a hostile user might: the boxes
// keep their first three characters, and what is not plain digits gets its
// message and default.
TEST_F(CheckmanualTest, PastedTextInEveryBoxIsCutAndChecked)
{
    struct Case {
        const char *name;
        QString pasted;
        std::vector<const char *> messages;
        Row after;
    };
    const Case cases[] = {
        {"1,000 digits", QString(1000, QLatin1Char('4')), {kPointsCapped}, {"30", "444", "444", "444"}},
        {"1,000 digits beyond the surface", QString(1000, QLatin1Char('9')), {kPointsCapped, kXBeyond, kYBeyond},
         {"30", "100", "100", "999"}},
        {"1,000 letters", QString(1000, QLatin1Char('z')), {kPoints, kXNotDigits, kYNotDigits, kRadius},
         {"3", "100", "100", "50"}},
        {"Arabic-Indic digits", QString::fromUtf8("\xd9\xa5\xd9\xa0"), {kPoints, kXNotDigits, kYNotDigits, kRadius},
         {"3", "100", "100", "50"}},
        {"fullwidth digits", QString::fromUtf8("\xef\xbc\x95"), {kPoints, kXNotDigits, kYNotDigits, kRadius},
         {"3", "100", "100", "50"}},
        {"control characters", QStringLiteral("\x01\x7f") + QChar(0), {kPoints, kXNotDigits, kYNotDigits, kRadius},
         {"3", "100", "100", "50"}},
        {"digits behind a control character", QStringLiteral("\x1b") + QStringLiteral("12"),
         {kPoints, kXNotDigits, kYNotDigits, kRadius}, {"3", "100", "100", "50"}},
    };
    build(1);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        for (QLineEdit *box : {&table.txtPts().at(0), &table.txtX().at(0), &table.txtY().at(0), &table.txtRad().at(0)}) {
            // Selecting first makes the insertion replace what the last case left. Otherwise a box
            // already holding 100 would have no room and the pasted text would be dropped.
            box->selectAll();
            box->insert(c.pasted);
            EXPECT_LE(box->text().size(), 3);
        }
        check(1);
        QStringList expected;
        for (const char *text : c.messages)
            expected << text;
        EXPECT_EQ(messages.texts, expected);
        EXPECT_EQ(row(0), QStringList(c.after.begin(), c.after.end()));
    }
}

TEST_F(CheckmanualTest, RowsAreCheckedInOrderUpToTheCount)
{
    build(3);
    fill(0, {"4", "x", "10", "10"});
    fill(1, {"1", "10", "10", ""});
    fill(2, {"", "", "", ""});
    // Row 0 fails on X alone, row 1 on its single point and its empty radius, so three messages
    // come out row by row.
    check(2);
    EXPECT_EQ(messages.texts, QStringList({kXNotDigits, kPoints, kRadius}));
    EXPECT_EQ(row(0), QStringList({"4", "100", "10", "10"}));
    EXPECT_EQ(row(1), QStringList({"3", "10", "10", "50"}));
    EXPECT_EQ(row(2), QStringList({"", "", "", ""})) << "the row beyond the count is not checked";

    // A count beyond the rows that exist checks the rows there are.
    messages.clear();
    // Rows 0 and 1 now hold corrected values and pass, so the four messages all come from the
    // empty row 2.
    check(5);
    EXPECT_EQ(messages.texts, QStringList({kPoints, kXNotDigits, kYNotDigits, kRadius}));
}

TEST_F(CheckmanualTest, ANarrowSurfaceStillGetsTheDefaults)
{
    build(2);
    fill(0, {"3", "80", "80", "5"});
    fill(1, {"3", "x", "40", "5"});
    // With the surface at 50 x 60, an entry of 80 is too large both ways, while the Y of 40
    // passes. The default is a fixed 100 and is not cut to the surface.
    surface.resize(QSize(50, 60));
    check(2);
    // On a surface narrower than 100 a rejected X still becomes 100.
    EXPECT_EQ(messages.texts, QStringList({kXBeyond, kYBeyond, kXNotDigits}));
    EXPECT_EQ(row(0), QStringList({"3", "100", "100", "5"}));
    EXPECT_EQ(row(1), QStringList({"3", "100", "40", "5"}));
}

} // namespace
} // namespace dedurovaz
