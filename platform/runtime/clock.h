#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace dedurovaz {

// A reading of the local clock: the time of day to the whole second, and
// how far into that second it was taken.
struct LocalTime {
    int hour = 0;        // 0..23
    int minute = 0;      // 0..59
    int second = 0;      // 0..59
    int millisecond = 0; // 0..999

    int secondsSinceMidnight() const { return hour * 3600 + minute * 60 + second; }
};

// The present local time: the wall clock, which the user or the system may
// set forwards or back at any moment. Tests substitute a clock they set by
// hand.
class Clock {
public:
    virtual ~Clock() = default;
    virtual LocalTime now() = 0;
};

class SystemClock final : public Clock {
public:
    LocalTime now() override;
};

// Time since an arbitrary start that never goes back and is not moved by
// changes of the wall clock: what run times and frame deadlines are measured
// in.
using SteadyTime = std::chrono::nanoseconds;

class SteadyClock {
public:
    virtual ~SteadyClock() = default;
    virtual SteadyTime now() = 0;
};

class SystemSteadyClock final : public SteadyClock {
public:
    SteadyTime now() override;
};

// Waits until a steady clock reads a given time; returns at once for a time
// already past. A test's sleeper moves its test clock on instead.
class Sleeper {
public:
    virtual ~Sleeper() = default;
    virtual void sleepUntil(SteadyTime deadline) = 0;
};

// Sleeps the calling thread, on the system's steady clock.
class SystemSleeper final : public Sleeper {
public:
    void sleepUntil(SteadyTime deadline) override;
};

// The time services a run needs, handed down from the program's start so
// that a test can give a test clock instead.
struct TimeServices {
    Clock &clock;
    SteadyClock &steadyClock;
    Sleeper &sleeper;
};

// The two clock formats the program uses: "hhmm" gives hours and minutes as
// four digits ("0930"), "s" the seconds without a leading zero ("7", "42").
// Any other format is a programmer's error and raises std::invalid_argument.
std::string formatTime(const LocalTime &time, std::string_view format);

} // namespace dedurovaz
