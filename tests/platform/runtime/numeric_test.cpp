/*
 * Checks the conversions between floating point, text, 16-bit and 32-bit integers and colours at
 * the edges of their ranges. Some operations report an overflow as a RuntimeError, whose number
 * errorOf extracts for comparison, while saturate16 and rgb hold the value at the limit instead.
 */
#include "platform/runtime/numeric.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/runtime/colour.h"
#include "platform/runtime/runtime_error.h"

namespace dedurovaz {
namespace {

// Returns a value-initialised number when the call does not throw, so a missing error shows as a
// mismatch. Exceptions of other types pass through and fail the test.
ErrorNumber errorOf(auto &&call)
{
    try {
        call();
    } catch (const RuntimeError &error) {
        return error.number();
    }
    return ErrorNumber{};
}

TEST(Rounding, TiesGoToEvenAndRangeIsChecked)
{
    struct Case {
        const char *name;
        double value;
        int expected;
    };
    // A tie goes to the even neighbour: 2.5 gives 2 and 3.5 gives 4. So -32768.5 still fits, as it
    // rounds to -32768, while 32767.5 would round to 32768 and is among the overflows below.
    const Case cases[] = {
        {"2.5 down", 2.5, 2},        {"3.5 up", 3.5, 4},          {"-0.5 to zero", -0.5, 0},
        {"-1.5 to -2", -1.5, -2},    {"16.5 to 16", 16.5, 16},    {"31.5 to 32", 31.5, 32},
        {"34.5 to 34", 34.5, 34},    {"below tie", 2.4999, 2},    {"above tie", 2.5001, 3},
        {"largest", 32767.4, 32767}, {"smallest", -32768.5, -32768},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(roundToInt16(c.value), c.expected);
        EXPECT_EQ(roundToInt32(c.value), c.expected);
    }

    for (double bad : {32767.5, -32768.51, 1e9, std::nan(""), std::numeric_limits<double>::infinity()})
        EXPECT_EQ(errorOf([&] { roundToInt16(bad); }), ErrorNumber::Overflow) << bad;
    EXPECT_EQ(roundToInt32(2147483647.4), 2147483647);
    EXPECT_EQ(errorOf([] { roundToInt32(2147483647.5); }), ErrorNumber::Overflow);
}

TEST(TextToInteger, ReadsNumbersAndRejectsTheRest)
{
    struct Case {
        const char *text;
        int expected;
    };
    // Fractions follow the same tie rule, so "1.5" and "2.5" both give 2 and ".5" gives 0. Blanks
    // around the number are accepted, blanks inside it are not.
    const Case good[] = {{"0", 0},     {"007", 7},   {"-12", -12},         {"+5", 5},          {" 42 ", 42},
                         {"1.5", 2},   {"2.5", 2},   {"32767", 32767},     {"-32768", -32768}, {"1e2", 100},
                         {".5", 0}};
    for (const Case &c : good) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(textToInt16(c.text), c.expected);
    }

    const char *notNumbers[] = {"", " ", "-", "+", "1a", "a1", "1 2", "--1", "+-1", "inf", "nan", "0x10", "1,5"};
    for (const char *text : notNumbers)
        EXPECT_EQ(errorOf([&] { textToInt16(text); }), ErrorNumber::TypeMismatch) << '"' << text << '"';

    // "1e400" is beyond even a double, yet it is a well-formed number and so an overflow, not a
    // type mismatch.
    for (const char *text : {"32768", "-32769", "1e400"})
        EXPECT_EQ(errorOf([&] { textToInt16(text); }), ErrorNumber::Overflow) << text;
}

TEST(IntegerToText, DigitsWithSignAndNoBlanks)
{
    EXPECT_EQ(integerToText(0), "0");
    EXPECT_EQ(integerToText(30), "30");
    EXPECT_EQ(integerToText(-32768), "-32768");
}

TEST(SixteenBitArithmetic, AbsoluteValueOverflowsAndSumsAreHeld)
{
    EXPECT_EQ(abs16(-32767), 32767);
    EXPECT_EQ(abs16(5), 5);
    // The magnitude 32768 has no 16-bit value.
    EXPECT_EQ(errorOf([] { abs16(-32768); }), ErrorNumber::Overflow);
    EXPECT_EQ(saturate16(32767), 32767);
    EXPECT_EQ(saturate16(32768), 32767);
    EXPECT_EQ(saturate16(-32768), -32768);
    EXPECT_EQ(saturate16(-32769), -32768);
    EXPECT_EQ(saturate16(-5), -5);
}

TEST(Colour, ComponentsAbove255CountAs255)
{
    EXPECT_EQ(rgb(64, 0, 64), 64 + 65536 * 64);
    EXPECT_EQ(rgb(256, 256, 256), rgb(255, 255, 255));
    EXPECT_EQ(rgb(255, 255, 192), 255 + 256 * 255 + 65536 * 192);
    // The 300 is held at 255; added unchecked it would carry into the blue component.
    const Colour c = rgb(56, 300, 200);
    EXPECT_EQ(redOf(c), 56);
    EXPECT_EQ(greenOf(c), 255);
    EXPECT_EQ(blueOf(c), 200);
}

} // namespace
} // namespace dedurovaz
