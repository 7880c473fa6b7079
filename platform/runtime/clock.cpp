#include "platform/runtime/clock.h"

#include <ctime>
#include <stdexcept>

namespace dedurovaz {

LocalTime SystemClock::now()
{
    const std::time_t seconds = std::time(nullptr);
    std::tm local{};
    localtime_r(&seconds, &local);
    // A leap second (tm_sec 60) counts as the last second of its minute.
    return LocalTime{local.tm_hour, local.tm_min, local.tm_sec > 59 ? 59 : local.tm_sec};
}

std::string formatTime(const LocalTime &time, std::string_view format)
{
    if (format == "hhmm") {
        const int value = time.hour * 100 + time.minute;
        std::string text = std::to_string(value);
        return std::string(4 - text.size(), '0') + text;
    }
    if (format == "s")
        return std::to_string(time.second);
    throw std::invalid_argument("unknown time format");
}

} // namespace dedurovaz
