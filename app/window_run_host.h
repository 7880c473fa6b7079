#pragma once

#include <chrono>

#include <QRegion>

#include "platform/runtime/clock.h"
#include "platform/ui/input_hold.h"
#include "engine/run_host.h"

class QPushButton;

namespace dedurovaz {

class SurfaceWidget;

// The run host of the main window. It shows every frame on the screen
// before the next one is computed, at a steady 60 frames a second: a frame
// that is ready early waits for its deadline, one that took longer is shown
// at once and the deadlines start again from then, so a slow frame is never
// followed by hurried ones. In the first half of a run only painting,
// resizing and closing get through while a frame is shown; user input is
// held back and delivered, in order, when the loop first processes events.
// Once the window has been closed the host shows no more frames and
// reports the run abandoned, so the loop ends it at once.
class WindowRunHost final : public RunHost {
public:
    struct Buttons {
        QPushButton &cmdStart;
        QPushButton &cmdBye;
        QPushButton &cmdBored;
    };

    static constexpr int kFramesPerSecond = 60;

    // bored is the window's stop flag; closed becomes true when the window
    // is closed during the run.
    WindowRunHost(SurfaceWidget &surface, Buttons buttons, bool &bored, const bool &closed);
    ~WindowRunHost() override;

    Clock &clock() override { return clock_; }
    void processEvents() override;
    bool stopRequested() const override { return bored_; }
    void clearStopRequest() override { bored_ = false; }
    void showStopButton() override;
    void frameDone(const FigureSet &figures) override;
    void endRun() override;
    bool abandoned() const override { return closed_; }

private:
    using SteadyClock = std::chrono::steady_clock;

    void waitForDeadline();

    SurfaceWidget &surface_;
    Buttons buttons_;
    bool &bored_;
    const bool &closed_;
    SystemClock clock_;
    InputHold hold_;
    bool firstHalf_ = true;
    bool paced_ = false;
    SteadyClock::time_point deadline_;
};

// The part of the surface that a frame changed: the boxes around each
// figure's old and new vertices, clipped to the given bounds.
QRegion changedRegion(const FigureSet &figures, const QRect &bounds);

} // namespace dedurovaz
