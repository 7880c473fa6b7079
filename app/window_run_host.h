#pragma once

#include <QString>

#include "platform/runtime/frame_pacer.h"
#include "engine/run_host.h"
#include "platform/widgets/input_hold.h"

class QPushButton;

namespace dedurovaz {

class ManualTable;
class SurfaceWidget;

// The run host of the main window. It shows every frame on the screen
// before the next one is computed, paced by its FramePacer. In the first
// half of a run only painting, resizing and closing get through while a
// frame is shown; user input is held back and delivered, in order, when the
// loop first processes events. Once the window has been closed the host
// shows no more frames and reports the run abandoned, so the loop ends it
// at once. The surface's accessible description tells how many figures
// turn, and then that the run is over.
class WindowRunHost final : public RunHost {
public:
    struct Window {
        SurfaceWidget &surface;
        ManualTable &table;
        QPushButton &cmdStart;
        QPushButton &cmdBye;
        QPushButton &cmdBored;
    };

    // bored is the window's stop flag; closed becomes true when the window
    // is closed during the run.
    WindowRunHost(Window window, TimeServices time, bool &bored, const bool &closed);
    ~WindowRunHost() override;

    void hiderows(const std::int16_t &count) override;
    void setUpDone(const FigureSet &figures) override;
    void processEvents() override;
    bool stopRequested() const override { return bored_; }
    void clearStopRequest() override { bored_ = false; }
    void showStopButton() override;
    void frameDone(const FigureSet &figures) override;
    bool abandoned() const override { return closed_; }

    // The end steps of a run that was not abandoned: the start button back,
    // focused and reading "&Again! Again!", the quit button shown, the stop
    // button hidden.
    void endRun();

private:
    // "1 figure", "3 figures": the run's figures, for the surface's
    // accessible description.
    QString figuresText() const;

    Window window_;
    FramePacer pacer_;
    bool &bored_;
    const bool &closed_;
    InputHold hold_;
    bool firstHalf_ = true;
    int figures_ = 0;
};

} // namespace dedurovaz
