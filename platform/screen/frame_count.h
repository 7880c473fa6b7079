#pragma once

#include <cstdint>
#include <optional>

#include "platform/runtime/clock.h"

namespace dedurovaz {

// The program's own count of the frames a surface puts on the screen: how
// many each second, and how many slots of the frame rate went by without a
// frame while frames were coming. A pause of two seconds or more (a
// window between runs) is idleness, not missed slots. A second is reported
// by the first put after it ends.
class FrameCount {
public:
    struct Second {
        int framesPut = 0;
        int slotsMissed = 0;
    };

    // Notes a frame put at the given time; gives the counts of the second
    // that this put ends, if it ends one.
    std::optional<Second> framePut(SteadyTime at);

private:
    bool started_ = false;
    SteadyTime secondStart_{};
    SteadyTime lastPut_{};
    Second current_;
};

} // namespace dedurovaz
