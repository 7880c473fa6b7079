#include "engine/show.h"

#include <cassert>
#include <chrono>
#include <memory>

#include "engine/run.h"
#include "platform/runtime/clock.h"

namespace dedurovaz {

namespace {

// The run's set-up tells its host about the new figures; a show's host
// hears of them as the start of a set. The rest of a run's host is not
// asked for by the set-up.
class SetUpHost final : public RunHost {
public:
    explicit SetUpHost(ShowHost &show) : show_(show) {}
    void setUpDone(const FigureSet &figures) override { show_.setStarted(figures); }
    void processEvents() override {}
    bool stopRequested() const override { return false; }
    void clearStopRequest() override {}
    void showStopButton() override {}

private:
    ShowHost &show_;
};

} // namespace

ShowResult runShow(const ShowRequest &request, const RunServices &services, ShowHost &host)
{
    SetUpHost setUpHost(host);
    RunRequest set;
    set.settings = request.settings;
    set.settings.manual = false;
    assert(request.seed && "a show's driver chooses the first seed when the user gave none");
    const std::uint64_t firstSeed = request.seed.value_or(0);
    const SteadyTime setLength = std::chrono::seconds(request.setSeconds < 1 ? 1 : request.setSeconds);

    ShowResult result;
    host.processEvents();
    while (!host.ended()) {
        set.seed = firstSeed + static_cast<std::uint64_t>(result.sets);
        // Every set starts from a zeroed figure set, as every run does; some
        // tens of kilobytes, kept off the stack.
        const auto figures = std::make_unique<FigureSet>();
        setUp(*figures, set, services, setUpHost);
        ++result.sets;
        const SteadyTime setEnd = services.steadyClock.now() + setLength;
        do {
            drawFrame(*figures, set.settings, services.canvas);
            host.frameDone(*figures);
            ++result.frames;
            if (request.maxFrames > 0 && result.frames >= request.maxFrames) {
                result.outcome = ShowOutcome::FrameLimit;
                return result;
            }
            host.processEvents();
            if (host.ended())
                return result;
        } while (services.steadyClock.now() < setEnd);
    }
    return result;
}

} // namespace dedurovaz
