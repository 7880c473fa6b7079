#pragma once

#include "platform/runtime/frame_pacer.h"
#include "engine/show.h"

namespace dedurovaz {

class ShowSurface;

// The host of a show on a surface: every frame is paced as in the window
// and put on the screen before the next is computed, only where it
// changed; events are delivered between frames. The show ends when the
// stop flag is set (a signal) or the surface is closed. Where several shows
// run side by side, one on each screen, only one of their hosts paces.
class SurfaceShowHost final : public ShowHost {
public:
    SurfaceShowHost(ShowSurface &surface, TimeServices time, const bool &stop);

    void setStarted(const FigureSet &figures) override;
    void processEvents() override;
    bool ended() const override;
    void frameDone(const FigureSet &figures) override;

    // Whether frameDone waits for the frame's slot; it does at first.
    void setPaced(bool paced) { paced_ = paced; }

private:
    ShowSurface &surface_;
    FramePacer pacer_;
    const bool &stop_;
    bool paced_ = true;
};

} // namespace dedurovaz
