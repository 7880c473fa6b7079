/*
 * Converts between reals, 16-bit and 32-bit integers and text, throwing RuntimeError where a value
 * does not fit or a text is no number. Text becomes an integer by way of a double, so it follows
 * the same rounding and range check as any other real.
 */
#include "platform/runtime/numeric.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "platform/runtime/runtime_error.h"

namespace dedurovaz {

namespace {

template <typename Integer>
Integer roundChecked(double value, const char *what)
{
    // nearbyint rounds in the default mode, to the nearest with ties to even.
    const double rounded = std::nearbyint(value);
    // Tested after rounding, so for 16 bits 32767.4 passes as 32767 while 32767.5 becomes 32768
    // and throws. The condition is written as a negation so that NaN, which fails every
    // comparison, throws too instead of reaching the cast.
    if (!(rounded >= static_cast<double>(std::numeric_limits<Integer>::min()) &&
          rounded <= static_cast<double>(std::numeric_limits<Integer>::max())))
        throw RuntimeError(ErrorNumber::Overflow, what);
    return static_cast<Integer>(rounded);
}

std::int16_t checked16(int value)
{
    if (value < std::numeric_limits<std::int16_t>::min() || value > std::numeric_limits<std::int16_t>::max())
        throw RuntimeError(ErrorNumber::Overflow, "16-bit integer overflow");
    return static_cast<std::int16_t>(value);
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

} // namespace

std::int16_t roundToInt16(double value) { return roundChecked<std::int16_t>(value, "16-bit integer overflow"); }

std::int32_t roundToInt32(double value) { return roundChecked<std::int32_t>(value, "32-bit integer overflow"); }

double textToReal(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    // from_chars takes no leading "+", and must not see "inf" or "nan", which
    // are not numbers a person types.
    if (!text.empty() && text.front() == '+' && text.size() > 1 && text[1] != '-')
        text.remove_prefix(1);
    // The sign is set aside only for the test of the first character; from_chars still gets it
    // with the text. A "+-5" has kept its plus and fails that test.
    const std::string_view body = !text.empty() && text.front() == '-' ? text.substr(1) : text;
    if (body.empty() || !(std::isdigit(static_cast<unsigned char>(body.front())) || body.front() == '.'))
        throw RuntimeError(ErrorNumber::TypeMismatch, "not a number");

    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error == std::errc::result_out_of_range)
        throw RuntimeError(ErrorNumber::Overflow, "number out of range");
    // The whole text must be used up: "12 3" stops after 12 and is refused, and a lone "." passes
    // the test above but fails here.
    if (error != std::errc() || end != text.data() + text.size())
        throw RuntimeError(ErrorNumber::TypeMismatch, "not a number");
    return value;
}

// "2.5" gives 2, and "40000" reads well as a real but raises Overflow when it is rounded.
std::int16_t textToInt16(std::string_view text) { return roundToInt16(textToReal(text)); }

std::string integerToText(long long value) { return std::to_string(value); }

// Negated as an int, where 32768 still fits, so that checked16 sees the true value and can refuse
// it.
std::int16_t abs16(std::int16_t value) { return checked16(value < 0 ? -int{value} : int{value}); }

} // namespace dedurovaz
