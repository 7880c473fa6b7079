#pragma once

namespace dedurovaz {

class Clock;
struct FigureSet;

// What the frame loop needs from whoever runs it: the window during a real
// run, a headless host in the frame runner, a scripted host in tests. The
// host decides how a frame is shown and what processing pending events
// means; the loop itself never waits and never opens a dialog.
class RunHost {
public:
    virtual ~RunHost() = default;

    virtual Clock &clock() = 0;

    // Delivers pending input and paint events; handlers may set the stop flag.
    virtual void processEvents() = 0;

    // The stop flag ("bored"): cleared when the frame phase starts, set by
    // the stop button.
    virtual bool stopRequested() const = 0;
    virtual void clearStopRequest() = 0;

    // Shows the stop button and gives it the focus (every frame of the half
    // time second).
    virtual void showStopButton() = 0;

    // Called after each frame's drawing: present it, and trace it if wanted.
    virtual void frameDone(const FigureSet &figures) { (void)figures; }

    // True once the surface has gone (the window was closed): the loop ends
    // the run at once, without the end steps.
    virtual bool abandoned() const { return false; }

    // The end steps of a run: the start button back, focused and reading
    // "&Again! Again!", the quit button shown, the stop button hidden.
    virtual void endRun() = 0;
};

} // namespace dedurovaz
