#include "platform/screen/frame_count.h"

#include "platform/runtime/frame_pacer.h"

namespace dedurovaz {

namespace {

constexpr SteadyTime kSecond = std::chrono::seconds(1);
constexpr SteadyTime kSlot = kSecond / FramePacer::kFramesPerSecond;
constexpr SteadyTime kIdle = 2 * kSecond;

} // namespace

std::optional<FrameCount::Second> FrameCount::framePut(SteadyTime at)
{
    std::optional<Second> ended;
    if (!started_ || at - lastPut_ >= kIdle || at < lastPut_) {
        // A first frame, or the first after a pause: a new count.
        started_ = true;
        secondStart_ = at;
        current_ = Second();
    } else {
        // A gap of n slots (to the nearest) holds n - 1 that had no frame,
        // counted in the second the gap began in.
        const std::int64_t slots = (at - lastPut_ + kSlot / 2) / kSlot;
        if (slots > 1)
            current_.slotsMissed += int(slots - 1);
        if (at - secondStart_ >= kSecond) {
            ended = current_;
            current_ = Second();
            secondStart_ += kSecond * ((at - secondStart_) / kSecond);
        }
    }
    lastPut_ = at;
    ++current_.framesPut;
    return ended;
}

} // namespace dedurovaz
