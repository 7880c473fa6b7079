// Feeds arbitrary bytes to SequentialInput and checks every read against a
// plain reference reading of the same bytes: the same values, the same error
// numbers, the end where the reference ends, and never more of the input
// consumed than the values read so far need plus one buffer. A crash, a hang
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
    std::size_t end = 0; // offset just past the value
};

bool isSeparator(char c)
{
    return c == ',' || c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

Expected judge(const std::string &token, std::size_t end)
{
    std::size_t digitsFrom = !token.empty() && (token[0] == '-' || token[0] == '+') ? 1 : 0;
    if (digitsFrom == token.size() ||
        !std::all_of(token.begin() + static_cast<std::ptrdiff_t>(digitsFrom), token.end(),
                     [](char c) { return c >= '0' && c <= '9'; }))
        return {std::nullopt, ErrorNumber::TypeMismatch, end};
    const std::size_t firstSignificant = token.find_first_not_of('0', digitsFrom);
    const std::string digits =
        firstSignificant == std::string::npos ? std::string("0") : token.substr(firstSignificant);
    if (digits.size() > 5)
        return {std::nullopt, ErrorNumber::Overflow, end};
    long value = std::stol(digits);
    if (token[0] == '-')
        value = -value;
    if (value < -32768 || value > 32767)
        return {std::nullopt, ErrorNumber::Overflow, end};
    return {static_cast<std::int16_t>(value), ErrorNumber{}, end};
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
        const std::size_t start = i;
        while (i < text.size() && !isSeparator(text[i]))
            ++i;
        values.push_back(judge(text.substr(start, i - start), i));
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
        check(buffer.consumed() <= expected.end + bufferSize, "read further ahead than one buffer");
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
