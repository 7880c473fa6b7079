#pragma once

#include <cstdint>

namespace dedurovaz {

class Canvas;
class Clock;
class RandomSource;
class SteadyClock;
struct FigureSet;

// The services a run draws on: the local clock (the seed and where the
// run's seconds begin), the steady clock (how long the run has lasted), the
// random source (seeded by the run) and the surface it draws on.
struct RunServices {
    Clock &clock;
    SteadyClock &steadyClock;
    RandomSource &random;
    Canvas &canvas;
};

// What a run tells whoever runs it and asks of it: the window during a real
// run, a headless host in the frame runner, a scripted host in tests. The
// host decides how a frame is shown and what processing pending events
// means; the run itself never waits and never opens a dialog.
class RunHost {
public:
    virtual ~RunHost() = default;

    // A Manual run has read the table's rows 0 to count - 1: the table goes
    // out of sight for the run.
    virtual void hiderows(const std::int16_t &count) { (void)count; }

    // The figures are made and the surface is clear; the frames follow.
    virtual void setUpDone(const FigureSet &figures) { (void)figures; }

    // Delivers pending input and paint events; handlers may set the stop flag.
    virtual void processEvents() = 0;

    // The stop flag ("bored"): cleared when the frame phase starts, set by
    // the stop button.
    virtual bool stopRequested() const = 0;
    virtual void clearStopRequest() = 0;

    // Half time: shows the stop button and gives it the focus.
    virtual void showStopButton() = 0;

    // Called after each frame's drawing: present it, and trace it if wanted.
    virtual void frameDone(const FigureSet &figures) { (void)figures; }

    // True once the surface has gone (the window was closed): the run ends
    // at once.
    virtual bool abandoned() const { return false; }
};

} // namespace dedurovaz
