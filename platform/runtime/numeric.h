#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Rounding and conversions with the program's exact rules: reals become
// integers by rounding to the nearest with ties to even (2.5 -> 2, 3.5 -> 4,
// -0.5 -> 0), and a result outside the target range raises
// RuntimeError(Overflow) instead of wrapping.
namespace dedurovaz {

std::int16_t roundToInt16(double value);
std::int32_t roundToInt32(double value);

// The number that a text spells: optional blanks around it, an optional sign,
// digits with an optional fraction and exponent. Anything else raises
// RuntimeError(TypeMismatch); a value out of range raises Overflow.
double textToReal(std::string_view text);
std::int16_t textToInt16(std::string_view text);

// The digit test of the entry boxes: true when the text is not empty and
// every character is one of "0" to "9". A blank, a sign, a decimal point, a
// letter or a digit of another script makes it false, so a text that passes
// always spells a non-negative whole number.
constexpr bool alldigits(std::string_view text)
{
    bool good = !text.empty();
    for (const char character : text)
        good = good && character >= '0' && character <= '9';
    return good;
}

// Decimal digits, a leading "-" for a negative value, no blanks.
std::string integerToText(long long value);

// |value|; the absolute value of -32768 does not fit and raises Overflow.
std::int16_t abs16(std::int16_t value);

// A value held to the 16-bit range: below -32768 it gives -32768, above
// 32767 it gives 32767. For sums whose operands the program does not bound
// itself, where stopping at the end of the range is the sound result.
constexpr std::int16_t saturate16(int value)
{
    return static_cast<std::int16_t>(value < -32768 ? -32768 : (value > 32767 ? 32767 : value));
}

} // namespace dedurovaz
