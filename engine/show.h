#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "engine/figure_set.h"
#include "engine/run.h"
#include "platform/runtime/clock.h"

// A show: Automatic figures, one set after another, for as long as its host
// wants them. A set lasts a fixed number of seconds; then the surface is
// cleared and a new set is made. It is what a screensaver or a full-screen
// show runs, with the same set-up and the same frame as a run in the
// window, but without the run's time rules, its stop button or its end.
namespace dedurovaz {

struct RunServices;

// The figures of a show's set, and how long a set lasts, unless asked
// otherwise.
constexpr std::int16_t kShowFigures = 12;
constexpr int kShowSetSeconds = 30;

// The shortest side of a show's surface, in the pixels the figures are made
// in: Automatic radii of up to 90 pulse up to 135, so 360 pixels hold the
// largest figure with room to move. A smaller window (a settings dialog's
// preview of 160x90) shows the surface scaled down to its size.
constexpr int kShowShortestSide = 360;

struct ShowRequest {
    // Automatic figures only; settings.manual is not read.
    RunSettings settings{.figs = kShowFigures};
    int setSeconds = kShowSetSeconds;
    // The first set's seed; the sets after it take the next seeds in turn,
    // so the whole show is the same again for the same seed and one set
    // differs from the next. Empty only until the show's driver fills it
    // (from the system's random source when the user gave none): a show
    // needs one.
    std::optional<std::uint64_t> seed;
    // Stops after this many frames when above 0 (tests).
    long maxFrames = 0;
};

// What a show tells its host and asks of it.
class ShowHost {
public:
    virtual ~ShowHost() = default;

    // The surface is clear and a new set of figures is made.
    virtual void setStarted(const FigureSet &figures) { (void)figures; }

    // Before each frame: delivers pending events (a new size of the
    // surface, a signal, a key press); may end the show.
    virtual void processEvents() = 0;

    // True once the host wants no more frames.
    virtual bool ended() const = 0;

    // After each frame's drawing: present it, paced.
    virtual void frameDone(const FigureSet &figures) = 0;
};

enum class ShowOutcome {
    Ended,      // the host ended it
    FrameLimit, // the request's frame limit was reached
};

struct ShowResult {
    ShowOutcome outcome = ShowOutcome::Ended;
    long frames = 0;
    long sets = 0; // sets begun
};

// One show, a frame at a time, for a driver that runs several side by side
// (one on each screen). Holds the services and the host by reference.
class ShowRun {
public:
    ShowRun(const ShowRequest &request, const RunServices &services, ShowHost &host);
    ~ShowRun();
    ShowRun(const ShowRun &) = delete;
    ShowRun &operator=(const ShowRun &) = delete;

    // One frame: a new set first when none is made yet or the last one's
    // time is over, then the frame drawn, handed to the host, and the
    // host's events delivered. False, with no frame, when the host has
    // ended; false after the frame when it has ended now or the frame
    // limit is reached.
    bool step();
    const ShowResult &result() const { return result_; }

private:
    const RunServices &services_;
    ShowHost &host_;
    long maxFrames_;
    SteadyTime setLength_;
    RunRequest set_;
    std::uint64_t firstSeed_ = 0;
    std::unique_ptr<FigureSet> figures_;
    SteadyTime setEnd_{};
    ShowResult result_;
};

// Runs the show until its host ends it. services.canvas is the surface;
// request.seed must be set.
ShowResult runShow(const ShowRequest &request, const RunServices &services, ShowHost &host);

} // namespace dedurovaz
