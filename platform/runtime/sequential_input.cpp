#include "platform/runtime/sequential_input.h"

#include "platform/runtime/runtime_error.h"

#include <algorithm>
#include <cerrno>
#include <istream>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dedurovaz {

namespace {

bool isSeparator(char c)
{
    return c == ',' || c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

ErrorNumber openErrorNumber(int error)
{
    switch (error) {
    case ENOENT:
        return ErrorNumber::FileNotFound;
    case ENOTDIR:
        return ErrorNumber::PathNotFound;
    case EACCES:
    case EPERM:
        return ErrorNumber::PermissionDenied;
    case ENAMETOOLONG:
        return ErrorNumber::BadFileName;
    default:
        return ErrorNumber::PathFileAccessError;
    }
}

std::string openErrorText(ErrorNumber number)
{
    switch (number) {
    case ErrorNumber::FileNotFound:
        return "File not found";
    case ErrorNumber::PathNotFound:
        return "Path not found";
    case ErrorNumber::PermissionDenied:
        return "Permission denied";
    case ErrorNumber::BadFileName:
        return "Bad file name";
    default:
        return "Path/File access error";
    }
}

} // namespace

SequentialInput::SequentialInput(std::size_t bufferSize)
    : buffer_(std::max(bufferSize, kMinimumBufferSize))
{
}

SequentialInput::~SequentialInput()
{
    close();
}

void SequentialInput::open(const std::filesystem::path &path)
{
    if (isOpen())
        throw RuntimeError(ErrorNumber::FileAlreadyOpen, "File already open");
    if (path.empty())
        throw RuntimeError(ErrorNumber::BadFileName, "Bad file name: the path is empty");

    // O_NONBLOCK keeps a FIFO that happens to match the file pattern from
    // blocking the open; only regular files are accepted below anyway.
    int descriptor;
    do {
        descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) {
        const ErrorNumber number = openErrorNumber(errno);
        throw RuntimeError(number, openErrorText(number) + ": " + path.string());
    }

    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        throw RuntimeError(ErrorNumber::PathFileAccessError,
                           "Path/File access error: not a regular file: " + path.string());
    }
    const int flags = ::fcntl(descriptor, F_GETFL);
    if (flags >= 0)
        ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK);

    descriptor_ = descriptor;
    startReading();
}

void SequentialInput::open(std::istream &source)
{
    if (isOpen())
        throw RuntimeError(ErrorNumber::FileAlreadyOpen, "File already open");
    stream_ = &source;
    startReading();
}

void SequentialInput::close()
{
    if (descriptor_ >= 0)
        ::close(descriptor_);
    descriptor_ = -1;
    stream_ = nullptr;
    position_ = 0;
    length_ = 0;
    sourceExhausted_ = false;
    insideRejectedValue_ = false;
}

void SequentialInput::requireOpen() const
{
    if (!isOpen())
        throw RuntimeError(ErrorNumber::BadFileName, "Bad file name or number: file 1 is not open");
}

void SequentialInput::startReading()
{
    position_ = 0;
    length_ = 0;
    sourceExhausted_ = false;
    insideRejectedValue_ = false;
    bytesRead_ = 0;
    try {
        // Gather three bytes (or the whole input, if shorter) to look for a
        // byte order mark, which some editors put in front of a text.
        while (length_ < 3 && !limitReached()) {
            const std::size_t count = readFromSource(buffer_.data() + length_, room(buffer_.size() - length_));
            if (count == 0) {
                sourceExhausted_ = true;
                break;
            }
            length_ += count;
        }
    } catch (...) {
        close();
        throw;
    }
    if (length_ >= 3 && buffer_[0] == '\xEF' && buffer_[1] == '\xBB' && buffer_[2] == '\xBF')
        position_ = 3;
}

std::size_t SequentialInput::readFromSource(char *destination, std::size_t room)
{
    const std::size_t count = readSome(destination, room);
    bytesRead_ += count;
    return count;
}

std::size_t SequentialInput::readSome(char *destination, std::size_t room)
{
    if (descriptor_ >= 0) {
        ssize_t result;
        do {
            result = ::read(descriptor_, destination, room);
        } while (result < 0 && errno == EINTR);
        if (result < 0)
            throw RuntimeError(ErrorNumber::DeviceIoError, "Device I/O error while reading file 1");
        return static_cast<std::size_t>(result);
    }
    // Like read(2): take what the stream has ready, waiting only when it has
    // nothing, so a failure further on is met only when that part is read.
    std::streambuf *source = stream_->rdbuf();
    if (source == nullptr)
        return 0;
    try {
        std::streamsize available = source->in_avail();
        if (available == 0) {
            if (std::streambuf::traits_type::eq_int_type(source->sgetc(), std::streambuf::traits_type::eof()))
                return 0;
            // An unbuffered stream has a byte ready but shows none.
            available = std::max<std::streamsize>(source->in_avail(), 1);
        }
        if (available < 0)
            return 0;
        const auto wanted = std::min(available, static_cast<std::streamsize>(room));
        return static_cast<std::size_t>(source->sgetn(destination, wanted));
    } catch (...) {
        throw RuntimeError(ErrorNumber::DeviceIoError, "Device I/O error while reading file 1");
    }
}

std::size_t SequentialInput::room(std::size_t wanted) const
{
    if (readLimit_ == 0)
        return wanted;
    if (limitReached())
        return 0;
    return static_cast<std::size_t>(std::min<std::uintmax_t>(wanted, readLimit_ - bytesRead_));
}

bool SequentialInput::limitReached() const
{
    return readLimit_ != 0 && bytesRead_ >= readLimit_;
}

bool SequentialInput::fill()
{
    if (position_ < length_)
        return true;
    if (sourceExhausted_)
        return false;
    if (limitReached())
        throw RuntimeError(ErrorNumber::Overflow, "Overflow: the input goes on beyond the read limit");
    const std::size_t count = readFromSource(buffer_.data(), room(buffer_.size()));
    position_ = 0;
    length_ = count;
    if (count == 0)
        sourceExhausted_ = true;
    return count != 0;
}

void SequentialInput::skipSeparators()
{
    skipRestOfRejectedValue();
    while (fill()) {
        const char *begin = buffer_.data() + position_;
        const char *end = buffer_.data() + length_;
        const char *stop = std::find_if_not(begin, end, isSeparator);
        position_ += static_cast<std::size_t>(stop - begin);
        if (stop != end)
            return;
    }
}

void SequentialInput::skipRestOfRejectedValue()
{
    while (insideRejectedValue_ && fill()) {
        const char *begin = buffer_.data() + position_;
        const char *end = buffer_.data() + length_;
        const char *stop = std::find_if(begin, end, isSeparator);
        position_ += static_cast<std::size_t>(stop - begin);
        if (stop != end)
            insideRejectedValue_ = false;
    }
    insideRejectedValue_ = false;
}

bool SequentialInput::atEnd()
{
    requireOpen();
    skipSeparators();
    return !fill();
}

std::int16_t SequentialInput::readInteger()
{
    requireOpen();
    skipSeparators();
    if (!fill())
        throw RuntimeError(ErrorNumber::InputPastEnd, "Input past end of file");

    // The value is scanned byte by byte without being stored. The scan stops
    // at the first byte that no 16-bit integer can go on with; the rest of
    // the value is left for the next read to skip, so a failing read costs
    // at most one buffer whatever the file holds. Leading zeros can belong
    // to a valid value and are read on.
    auto reject = [this](ErrorNumber number, const char *what) {
        insideRejectedValue_ = true;
        throw RuntimeError(number, what);
    };
    constexpr const char *kNotAnInteger = "Type mismatch: the value is not an integer";
    constexpr const char *kOutOfRange = "Overflow: the value is outside -32768..32767";
    bool negative = false;
    if (const char c = buffer_[position_]; c == '-' || c == '+') {
        negative = c == '-';
        ++position_;
    }
    bool anyDigit = false;
    std::int32_t magnitude = 0;
    // Leading zeros leave the value as it is: skipped a buffer at a time.
    while (fill() && buffer_[position_] == '0') {
        const char *begin = buffer_.data() + position_;
        const char *end = buffer_.data() + length_;
        const char *stop = std::find_if(begin, end, [](char c) { return c != '0'; });
        position_ += static_cast<std::size_t>(stop - begin);
        anyDigit = true;
    }
    while (fill()) {
        const char c = buffer_[position_];
        if (isSeparator(c))
            break;
        ++position_;
        if (c < '0' || c > '9')
            reject(ErrorNumber::TypeMismatch, kNotAnInteger);
        anyDigit = true;
        magnitude = magnitude * 10 + (c - '0');
        // 32768 may still be -32768; anything above it is out of range
        // whatever follows.
        if (magnitude > 32768)
            reject(ErrorNumber::Overflow, kOutOfRange);
    }
    if (!anyDigit)
        throw RuntimeError(ErrorNumber::TypeMismatch, kNotAnInteger);
    if (!negative && magnitude > 32767)
        throw RuntimeError(ErrorNumber::Overflow, kOutOfRange);
    return static_cast<std::int16_t>(negative ? -magnitude : magnitude);
}

} // namespace dedurovaz
