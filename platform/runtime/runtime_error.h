#pragma once

#include <stdexcept>
#include <string>

namespace dedurovaz {

// The error numbers that the run-time services raise. Callers that turn a
// failure into a message (the figure file loader) switch on these numbers.
enum class ErrorNumber : int {
    Overflow = 6,
    OutOfMemory = 7,
    TypeMismatch = 13,
    BadFileName = 52,
    FileNotFound = 53,
    FileAlreadyOpen = 55,
    DeviceIoError = 57,
    InputPastEnd = 62,
    PermissionDenied = 70,
    PathFileAccessError = 75,
    PathNotFound = 76,
};

// An expected failure of a run-time service, carrying its error number.
class RuntimeError : public std::runtime_error {
public:
    RuntimeError(ErrorNumber number, const std::string &what)
        : std::runtime_error(what), number_(number) {}

    ErrorNumber number() const { return number_; }

private:
    ErrorNumber number_;
};

} // namespace dedurovaz
