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

// Decimal digits, a leading "-" for a negative value, no blanks.
std::string integerToText(long long value);

// |value|; the absolute value of -32768 does not fit and raises Overflow.
std::int16_t abs16(std::int16_t value);

// Checked 16-bit sum and difference, for arithmetic whose operands the
// program does not bound itself.
std::int16_t add16(std::int16_t a, std::int16_t b);
std::int16_t subtract16(std::int16_t a, std::int16_t b);

} // namespace dedurovaz
