#pragma once

#include "platform/runtime/frame_pacer.h"
#include "engine/show.h"

namespace dedurovaz {

class ShowSurface;

// The host of a show on a surface: every frame is paced as in the window
// and put on the screen before the next is computed, only where it
// changed; events are delivered between frames. The show ends when the
// stop flag is set (a signal) or the surface is closed.
class SurfaceShowHost final : public ShowHost {
public:
    SurfaceShowHost(ShowSurface &surface, TimeServices time, const bool &stop);

    void setStarted(const FigureSet &figures) override;
    void processEvents() override;
    bool ended() const override;
    void frameDone(const FigureSet &figures) override;

private:
    ShowSurface &surface_;
    FramePacer pacer_;
    const bool &stop_;
};

} // namespace dedurovaz
