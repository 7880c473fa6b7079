#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <vector>

// Sequential text input from file number 1: a text of 16-bit integers read one
// value at a time through a small buffer, so a huge file costs only what is
// read of it, and a single huge value costs no memory beyond the buffer.
//
// The text is a sequence of values separated by commas, blanks, tabs, carriage
// returns and line feeds. A run of separators counts as one separator, so an
// empty field between two commas is skipped rather than read as a value. A
// value is an optional "-" or "+" followed by decimal digits (leading zeros
// allowed); a UTF-8 byte order mark at the very start is skipped.
//
// Every failure is a RuntimeError carrying one of these numbers:
//   BadFileName 52      empty path, a name too long, or reading while closed
//   FileNotFound 53     no file by that name
//   FileAlreadyOpen 55  open() while file 1 is already open
//   DeviceIoError 57    the operating system or the stream failed to read
//   InputPastEnd 62     readInteger() when nothing but separators is left
//   PermissionDenied 70 the file may not be read
//   PathFileAccessError 75  the path names a directory or another non-file,
//                       or the file cannot be opened for another reason
//   PathNotFound 76     a component of the path is not a directory
//   TypeMismatch 13     a value that is not a decimal integer ("12a", "3.5")
//   Overflow 6          a decimal integer outside -32768..32767
// A read limit, when set, bounds how much of the input is ever read: a read
// or end test that would need a byte beyond it raises Overflow instead, so
// that no input (a gigabyte of blanks, or of leading zeros) keeps a caller
// waiting for longer than the limit takes to read.
//
// A read gives up on a bad value at the first character that shows it bad
// (a byte that is neither a digit nor a leading sign, or the digit that takes
// the value past the 16-bit range), so a long malformed value costs no more
// than a short one. The rest of that value is skipped by the next read or end
// test, so that the next read still continues after it. The object is file
// number 1: it closes itself when destroyed.
namespace dedurovaz {

class SequentialInput {
public:
    static constexpr std::size_t kDefaultBufferSize = 16384;
    // Small enough buffers exercise every refill path; below this the byte
    // order mark could not be recognised in one look.
    static constexpr std::size_t kMinimumBufferSize = 4;

    explicit SequentialInput(std::size_t bufferSize = kDefaultBufferSize);
    ~SequentialInput();
    SequentialInput(const SequentialInput &) = delete;
    SequentialInput &operator=(const SequentialInput &) = delete;

    // Opens a regular file by its full path.
    void open(const std::filesystem::path &path);
    // Reads from a stream that the caller owns and keeps alive until close(),
    // through its buffer directly, taking whatever it has ready at a time.
    void open(std::istream &source);
    // Bytes of input read at most from each open on; 0, the default, for no
    // limit.
    void setReadLimit(std::uintmax_t bytes) { readLimit_ = bytes; }
    bool isOpen() const { return descriptor_ >= 0 || stream_ != nullptr; }

    std::int16_t readInteger();
    // True when nothing but separators is left; skips those separators.
    bool atEnd();
    // Closing a closed input does nothing.
    void close();

private:
    void requireOpen() const;
    void startReading();
    // One read from the file or stream, counted against the read limit; 0
    // only at the end of the input.
    std::size_t readFromSource(char *destination, std::size_t room);
    std::size_t readSome(char *destination, std::size_t room);
    // How much of `wanted` the read limit leaves.
    std::size_t room(std::size_t wanted) const;
    bool limitReached() const;
    // Makes at least one unread byte available; false at the end of the input.
    bool fill();
    void skipSeparators();
    // Skips what is left of a value that a read rejected part-way.
    void skipRestOfRejectedValue();

    int descriptor_ = -1;
    std::istream *stream_ = nullptr;
    std::vector<char> buffer_;
    std::size_t position_ = 0;
    std::size_t length_ = 0;
    bool sourceExhausted_ = false;
    bool insideRejectedValue_ = false;
    std::uintmax_t readLimit_ = 0;
    std::uintmax_t bytesRead_ = 0;
};

} // namespace dedurovaz
