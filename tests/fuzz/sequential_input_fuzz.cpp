// Feeds arbitrary bytes to SequentialInput and checks every read against a
// plain reference reading of the same bytes: the same values, the same error
// numbers, the end where the reference ends, and never more of the input
// consumed than the values read so far need plus one buffer: a bad value is
// given up at the byte that shows it bad, not read to its end. A crash, a hang
// or a disagreement stops the fuzzer.

#include "platform/runtime/runtime_error.h"
#include "platform/runtime/sequential_input.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <istream>
#include <optional>
#include <streambuf>
#include <string>
#include <vector>

namespace {

using dedurovaz::ErrorNumber;
using dedurovaz::RuntimeError;
using dedurovaz::SequentialInput;

void check(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "sequential input disagrees with the reference: %s\n", what);
        std::abort();
    }
}

// Hands out the bytes in pieces of a fixed size and knows how many it has
// handed out.
class PieceBuffer : public std::streambuf {
public:
    PieceBuffer(const char *data, std::size_t size, std::size_t piece) : data_(data), size_(size), piece_(piece) {}

    std::size_t consumed() const { return offset_ - static_cast<std::size_t>(egptr() - gptr()); }

protected:
    int_type underflow() override
    {
        if (offset_ >= size_)
            return traits_type::eof();
        const std::size_t size = std::min(piece_, size_ - offset_);
        char *begin = const_cast<char *>(data_ + offset_);
        setg(begin, begin, begin + size);
        offset_ += size;
        return traits_type::to_int_type(*begin);
    }

private:
    const char *data_;
    std::size_t size_;
    std::size_t piece_;
    std::size_t offset_ = 0;
};

struct Expected {
    std::optional<std::int16_t> value;
    ErrorNumber error{};
    // The offset just past the byte that decided the read: the value's last
    // byte, or the byte that showed it bad.
    std::size_t decided = 0;
};

bool isSeparator(char c)
{
    return c == ',' || c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Judges the value that starts at `start` of `text`, as plainly as it can be
// said: an optional sign, then digits; it is bad at the first byte that is no
// digit or that takes the magnitude above 32768.
Expected judge(const std::string &text, std::size_t start)
{
    std::size_t i = start;
    bool negative = false;
    if (text[i] == '-' || text[i] == '+')
        negative = text[i++] == '-';
    long magnitude = 0;
    bool anyDigit = false;
    for (; i < text.size() && !isSeparator(text[i]); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return {std::nullopt, ErrorNumber::TypeMismatch, i + 1};
        anyDigit = true;
        magnitude = magnitude * 10 + (text[i] - '0');
        if (magnitude > 32768)
            return {std::nullopt, ErrorNumber::Overflow, i + 1};
    }
    if (!anyDigit)
        return {std::nullopt, ErrorNumber::TypeMismatch, i};
    const long value = negative ? -magnitude : magnitude;
    if (value > 32767)
        return {std::nullopt, ErrorNumber::Overflow, i};
    return {static_cast<std::int16_t>(value), ErrorNumber{}, i};
}

std::vector<Expected> reference(const std::string &text)
{
    std::vector<Expected> values;
    std::size_t i = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    while (i < text.size()) {
        if (isSeparator(text[i])) {
            ++i;
            continue;
        }
        values.push_back(judge(text, i));
        while (i < text.size() && !isSeparator(text[i]))
            ++i;
    }
    return values;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const char *bytes = reinterpret_cast<const char *>(data);
    const std::string text(bytes, size);
    // The buffer and piece sizes follow from the length, so that every seed
    // stays a plain figure file and still meets many refill patterns.
    const std::size_t bufferSize = SequentialInput::kMinimumBufferSize + size % 13;
    const std::size_t piece = 1 + (size / 13) % 7;

    PieceBuffer buffer(bytes, size, piece);
    std::istream stream(&buffer);
    SequentialInput input(bufferSize);
    input.open(stream);

    for (const Expected &expected : reference(text)) {
        check(!input.atEnd(), "at the end before the last value");
        std::optional<std::int16_t> value;
        ErrorNumber error{};
        try {
            value = input.readInteger();
        } catch (const RuntimeError &failure) {
            error = failure.number();
        }
        check(value == expected.value, "a different value");
        check(error == expected.error, "a different error number");
        check(buffer.consumed() <= expected.decided + bufferSize, "read further ahead than one buffer");
    }
    check(input.atEnd(), "not at the end after the last value");
    bool pastEnd = false;
    try {
        input.readInteger();
    } catch (const RuntimeError &failure) {
        pastEnd = failure.number() == ErrorNumber::InputPastEnd;
    }
    check(pastEnd, "reading at the end is not error 62");
    input.close();
    return 0;
}
