/*
 * Checks the rules that turn texts typed into entry boxes into usable values. checkManualRows
 * corrects rows in place and reports each change as a Correction, while checkCount and
 * checkRunTime return a correction or nothing and leave the replacing to the caller. keptByBox
 * shortens a text as a box does, and manualFigures turns rows into numbers. FakeCanvas supplies
 * the surface size that X and Y are measured against.
 */
#include "engine/entry_rules.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/engine_test_doubles.h"

namespace dedurovaz {

// GoogleTest finds this by argument-dependent lookup, so it has to stand in the namespace of
// FigureTexts. Inside the unnamed namespace below it would not be found, and failures would print
// the row in a generic form.
void PrintTo(const FigureTexts &row, std::ostream *out)
{
    *out << '{' << row.points << ", " << row.x << ", " << row.y << ", " << row.radius << '}';
}

namespace {

const char *const kPoints = "Number of points must be at least 3.  Setting to 3";
const char *const kPointsCapped = "Number of points must be at most 30.  Setting to 30";
// The texts are compared character by character. The two messages for X differ just in the spaces
// after the full stop, two here and one in kXBeyond, and that tells which rule rejected the entry;
// the same holds for Y.
const char *const kXNotDigits = "X must be on screen.  Setting to 100";
const char *const kXBeyond = "X must be on screen. Setting to 100";
const char *const kYNotDigits = "Y must be on screen.  Setting to 100";
const char *const kYBeyond = "Y must be on screen. Setting to 100";
const char *const kRadius = "Radius must be nonnegative. Setting to 50";

// Keeps the order of the corrections, so a single comparison checks texts, count and order.
std::vector<std::string> messagesOf(const std::vector<Correction> &corrections)
{
    std::vector<std::string> messages;
    for (const Correction &correction : corrections)
        messages.push_back(correction.message);
    return messages;
}

TEST(CheckManualRows, EachBadEntryHasItsMessageAndDefault)
{
    struct Case {
        const char *name;
        FigureTexts entered;
        std::vector<std::string> messages;
        FigureTexts after;
    };
    // The limits belong to the allowed range: X 640 passes on a surface 640 wide and 641 does not,
    // and 3 and 30 points both pass. A sign, blank or decimal point makes a text fail as not being
    // digits, so "-5" gets the kXNotDigits message and not the one for a place beyond the edge.
    // Digits of another script fail too. An accepted text stays as typed: "007" is not shortened
    // to "7".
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
        {"digits of another script", {"\u0664", "\u0661\u0660", "5", "5"}, {kPoints, kXNotDigits},
         {"3", "100", "5", "5"}},
        {"leading zeros", {"007", "010", "020", "000"}, {}, {"007", "010", "020", "000"}},
        {"as many points as a figure holds", {"30", "1", "1", "1"}, {}, {"30", "1", "1", "1"}},
        {"one point more than a figure holds", {"31", "1", "1", "1"}, {kPointsCapped}, {"30", "1", "1", "1"}},
        {"the most points a box holds", {"999", "1", "1", "1"}, {kPointsCapped}, {"30", "1", "1", "1"}},
    };
    const FakeCanvas surface(640, 480);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<FigureTexts> rows{c.entered};
        const std::vector<Correction> corrections = checkManualRows(rows, surface);
        EXPECT_EQ(messagesOf(corrections), c.messages);
        EXPECT_EQ(rows.front(), c.after);
        for (const Correction &correction : corrections)
            EXPECT_EQ(correction.row, 0);
    }
}

TEST(CheckManualRows, RowsAreCheckedInOrderAndEachCorrectionNamesItsEntry)
{
    // Row 0 has a bad X; row 1 has too few points and an empty radius. That makes three
    // corrections, row by row and from left to right within a row, with rows counted from 0.
    std::vector<FigureTexts> rows{{"4", "x", "10", "10"}, {"1", "10", "10", ""}};
    const std::vector<Correction> corrections = checkManualRows(rows, FakeCanvas(640, 480));
    // Stops the test on another count, because the loop below uses the same index for expected,
    // which has three entries.
    ASSERT_EQ(corrections.size(), 3U);
    const struct {
        int row;
        Column column;
        const char *message;
        const char *text;
        CorrectionKind kind;
    } expected[] = {{0, Column::X, kXNotDigits, "100", CorrectionKind::XNotDigits},
                    {1, Column::Points, kPoints, "3", CorrectionKind::TooFewPoints},
                    {1, Column::Radius, kRadius, "50", CorrectionKind::RadiusNotDigits}};
    for (std::size_t n = 0; n < corrections.size(); ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(corrections[n].kind, expected[n].kind);
        EXPECT_EQ(corrections[n].row, expected[n].row);
        EXPECT_EQ(corrections[n].column, expected[n].column);
        EXPECT_EQ(corrections[n].message, expected[n].message);
        EXPECT_EQ(corrections[n].text, expected[n].text);
    }
    EXPECT_EQ(rows[0], (FigureTexts{"4", "100", "10", "10"}));
    EXPECT_EQ(rows[1], (FigureTexts{"3", "10", "10", "50"}));
}

TEST(CheckManualRows, EachKindOfCorrectionHasItsOwnMessage)
{
    // One row for every rule of the table; the kind tells what a message's
    // blanks tell the user.
    std::vector<FigureTexts> rows{{"31", "x", "-1", "5"}, {"1", "641", "481", "+0"}};
    const std::vector<Correction> corrections = checkManualRows(rows, FakeCanvas(640, 480));
    // The first three come from row 0 (31, "x", "-1"), the other four from row 1 (1, 641, 481,
    // "+0"). Even "+0" is refused as a radius, since the sign is no digit.
    const struct {
        CorrectionKind kind;
        const char *message;
    } expected[] = {
        {CorrectionKind::TooManyPoints, kPointsCapped}, {CorrectionKind::XNotDigits, kXNotDigits},
        {CorrectionKind::YNotDigits, kYNotDigits},      {CorrectionKind::TooFewPoints, kPoints},
        {CorrectionKind::XOffSurface, kXBeyond},        {CorrectionKind::YOffSurface, kYBeyond},
        {CorrectionKind::RadiusNotDigits, kRadius},
    };
    ASSERT_EQ(corrections.size(), std::size(expected));
    for (std::size_t n = 0; n < corrections.size(); ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(corrections[n].kind, expected[n].kind);
        EXPECT_EQ(corrections[n].message, expected[n].message);
    }
}

TEST(CheckManualRows, ASurfaceNarrowerThanTheDefaultStillGetsIt)
{
    // The surface's size is read at each test: a surface that changes
    // between the X and the Y test is seen as it is then.
    FakeCanvas surface(50, 60);
    surface.afterSizeRead = [&surface] { surface.resize(1000, 60); };
    // Row 0's X of 80 is tested against a width of 50 and rejected; that reading makes the surface
    // 1000 wide and 60 high, so its Y of 80 is rejected as well. Row 1's X of 80 then passes. A
    // size read once and kept would reject that X too.
    std::vector<FigureTexts> rows{{"3", "80", "80", "5"}, {"3", "80", "40", "5"}};
    EXPECT_EQ(messagesOf(checkManualRows(rows, surface)), (std::vector<std::string>{kXBeyond, kYBeyond}));
    // On a surface narrower than 100 a rejected X still becomes 100.
    EXPECT_EQ(rows[0], (FigureTexts{"3", "100", "100", "5"}));
    EXPECT_EQ(rows[1], (FigureTexts{"3", "80", "40", "5"}));
}

TEST(CheckCountAndRunTime, ABadTextGetsItsKindMessageAndDefault)
{
    const char *const figuresNotPositive = "Number of figures must be positive number!";
    const char *const tooMany = "No more than 30 figures";
    const char *const timeNotPositive = "Time must be positive number!";
    struct Case {
        const char *text;
        // The two boxes share the texts but not the rules: 31 and 999 are too many figures, yet
        // both are accepted as run times.
        std::optional<CorrectionKind> count; // nothing: the count box takes it
        std::optional<CorrectionKind> runTime;
    };
    constexpr auto kFigures = CorrectionKind::FiguresNotPositive;
    constexpr auto kTime = CorrectionKind::TimeNotPositive;
    // The value decides, not the length: "030" is 30 and passes, "000" is 0 and fails. Texts with
    // anything but plain digits fail in both boxes.
    const Case cases[] = {
        {"1", {}, {}},
        {"30", {}, {}},
        {"05", {}, {}},
        {"030", {}, {}},
        {"31", CorrectionKind::TooManyFigures, {}},
        {"999", CorrectionKind::TooManyFigures, {}},
        {"007", {}, {}},
        {"", kFigures, kTime},
        {"0", kFigures, kTime},
        {"000", kFigures, kTime},
        {"-1", kFigures, kTime},
        {"+1", kFigures, kTime},
        {"1.5", kFigures, kTime},
        {"1a", kFigures, kTime},
        {" 1", kFigures, kTime},
        {"\u0665", kFigures, kTime},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        const std::optional<Correction> count = checkCount(c.text);
        // Both must agree before either is dereferenced, as reading an empty optional is
        // undefined.
        ASSERT_EQ(count.has_value(), c.count.has_value());
        if (count) {
            EXPECT_EQ(count->kind, *c.count);
            EXPECT_EQ(count->message, *c.count == kFigures ? figuresNotPositive : tooMany);
            // Too large a count also goes back to 1, not to the limit of 30, unlike the points of
            // a figure, which are capped at 30.
            EXPECT_EQ(count->text, "1");
        }
        const std::optional<Correction> runTime = checkRunTime(c.text);
        ASSERT_EQ(runTime.has_value(), c.runTime.has_value());
        if (runTime) {
            EXPECT_EQ(runTime->kind, kTime);
            EXPECT_EQ(runTime->message, timeNotPositive);
            EXPECT_EQ(runTime->text, "5");
        }
    }
}

TEST(KeptByBox, TheFirstThreeCharacters)
{
    struct Case {
        const char *text;
        const char *kept;
    };
    // Characters are counted, not bytes: each digit in the last case takes two bytes in UTF-8, and
    // three whole digits are kept. A minus sign uses up one of the three places, so "-100" becomes
    // "-10".
    const Case cases[] = {{"", ""},       {"7", "7"},      {"100", "100"},      {"1000", "100"},
                          {"-100", "-10"}, {"-32768", "-32"}, {"\u0661\u0662\u0663\u0664", "\u0661\u0662\u0663"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(keptByBox(c.text), c.kept);
    }
}

TEST(ManualFigures, CheckedRowsAsNumbersAndTheDefaultsForAnythingElse)
{
    // The second row was not passed through checkManualRows on purpose of the case: "x" and the
    // empty text are no whole numbers and become 100, while "-3" is one and stays. Ranges are not
    // checked here, so a caller that needs them kept has to run checkManualRows first.
    const std::vector<FigureNumbers> figures = manualFigures({{"5", "100", "120", "40"}, {"007", "x", "", "-3"}});
    ASSERT_EQ(figures.size(), 2U);
    EXPECT_EQ(figures[0].points, 5);
    EXPECT_EQ(figures[0].x, 100);
    EXPECT_EQ(figures[0].y, 120);
    EXPECT_EQ(figures[0].radius, 40);
    EXPECT_EQ(figures[1].points, 7);
    EXPECT_EQ(figures[1].x, 100);
    EXPECT_EQ(figures[1].y, 100);
    EXPECT_EQ(figures[1].radius, -3) << "a whole number is taken as it is";
}

} // namespace
} // namespace dedurovaz
