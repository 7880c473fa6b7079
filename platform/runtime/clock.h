#pragma once

#include <string>
#include <string_view>

namespace dedurovaz {

// A reading of the local clock to the whole second.
struct LocalTime {
    int hour = 0;   // 0..23
    int minute = 0; // 0..59
    int second = 0; // 0..59

    int secondsSinceMidnight() const { return hour * 3600 + minute * 60 + second; }
};

// The present local time. Tests substitute a clock they advance by hand.
class Clock {
public:
    virtual ~Clock() = default;
    virtual LocalTime now() = 0;
};

class SystemClock final : public Clock {
public:
    LocalTime now() override;
};

// The two clock formats the program uses: "hhmm" gives hours and minutes as
// four digits ("0930"), "s" the seconds without a leading zero ("7", "42").
// Any other format is a programmer's error and raises std::invalid_argument.
std::string formatTime(const LocalTime &time, std::string_view format);

} // namespace dedurovaz
