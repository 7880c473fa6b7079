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

ShowRun::ShowRun(const ShowRequest &request, const RunServices &services, ShowHost &host)
    : services_(services), host_(host), maxFrames_(request.maxFrames),
      setLength_(std::chrono::seconds(request.setSeconds < 1 ? 1 : request.setSeconds))
{
    set_.settings = request.settings;
    set_.settings.manual = false;
    assert(request.seed && "a show's driver chooses the first seed when the user gave none");
    firstSeed_ = request.seed.value_or(0);
}

ShowRun::~ShowRun() = default;

bool ShowRun::step()
{
    if (host_.ended())
        return false;
    if (!figures_ || services_.steadyClock.now() >= setEnd_) {
        set_.seed = firstSeed_ + static_cast<std::uint64_t>(result_.sets);
        // Every set starts from a zeroed figure set, as every run does; some
        // tens of kilobytes, kept off the stack.
        figures_ = std::make_unique<FigureSet>();
        SetUpHost setUpHost(host_);
        setUp(*figures_, set_, services_, setUpHost);
        ++result_.sets;
        setEnd_ = services_.steadyClock.now() + setLength_;
    }
    drawFrame(*figures_, set_.settings, services_.canvas);
    host_.frameDone(*figures_);
    ++result_.frames;
    if (maxFrames_ > 0 && result_.frames >= maxFrames_) {
        result_.outcome = ShowOutcome::FrameLimit;
        return false;
    }
    host_.processEvents();
    return !host_.ended();
}

ShowResult runShow(const ShowRequest &request, const RunServices &services, ShowHost &host)
{
    host.processEvents();
    ShowRun run(request, services, host);
    while (run.step()) {
    }
    return run.result();
}

} // namespace dedurovaz
