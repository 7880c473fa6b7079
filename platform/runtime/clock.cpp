/*
 * Turns the system's clocks into the program's own time types, and a time of day into text. Steady
 * times count from the steady clock's own epoch, so a deadline for SystemSleeper must be built on
 * a reading of SystemSteadyClock.
 */
#include "platform/runtime/clock.h"

#include <ctime>
#include <stdexcept>
#include <thread>

namespace dedurovaz {

LocalTime SystemClock::now()
{
    const auto wall = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(wall);
    // What is left after the whole second: at 7.250 seconds it gives 250 milliseconds. Should the
    // conversion to time_t round up, this is negative and counts as 0 below.
    const auto intoSecond = wall - std::chrono::system_clock::from_time_t(seconds);
    const auto millisecond = std::chrono::duration_cast<std::chrono::milliseconds>(intoSecond).count();
    std::tm local{};
    localtime_r(&seconds, &local);
    // A leap second (tm_sec 60) counts as the last second of its minute.
    return LocalTime{local.tm_hour, local.tm_min, local.tm_sec > 59 ? 59 : local.tm_sec,
                     millisecond < 0 || millisecond > 999 ? 0 : static_cast<int>(millisecond)};
}

SteadyTime SystemSteadyClock::now()
{
    return std::chrono::duration_cast<SteadyTime>(std::chrono::steady_clock::now().time_since_epoch());
}

void SystemSleeper::sleepUntil(SteadyTime deadline)
{
    std::this_thread::sleep_until(std::chrono::steady_clock::time_point(
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(deadline)));
}

std::string formatTime(const LocalTime &time, std::string_view format)
{
    if (format == "hhmm") {
        const int value = time.hour * 100 + time.minute;
        std::string text = std::to_string(value);
        // 9:30 makes 930 and then "0930"; midnight makes "0000". The value must have at most four
        // digits, because the unsigned subtraction would wrap round.
        return std::string(4 - text.size(), '0') + text;
    }
    if (format == "s")
        return std::to_string(time.second);
    throw std::invalid_argument("unknown time format");
}

} // namespace dedurovaz
