/*
 * Ties the stages of a show to a surface: the set-up is presented whole, then each finished frame
 * waits for its slot, if paced, and has only its changed region presented.
 */
#include "app/show_host.h"

#include <QCoreApplication>
#include <QRegion>

#include "app/changed_region.h"
#include "platform/runtime/canvas.h"
#include "platform/screen/show_surface.h"

namespace dedurovaz {

SurfaceShowHost::SurfaceShowHost(ShowSurface &surface, TimeServices time, const bool &stop)
    : surface_(surface), pacer_(time.steadyClock, time.sleeper), stop_(stop)
{
}

void SurfaceShowHost::setStarted(const FigureSet &)
{
    // The set-up cleared the whole surface.
    surface_.presentAll();
}

void SurfaceShowHost::processEvents() { QCoreApplication::processEvents(); }

// stop_ is a reference, so a flag set after construction is seen at the next call; the flag must
// outlive the host.
bool SurfaceShowHost::ended() const { return stop_ || surface_.closed(); }

void SurfaceShowHost::frameDone(const FigureSet &figures)
{
    if (paced_)
        pacer_.waitForSlot();
    const Canvas &canvas = surface_.canvas();
    const QRect bounds(0, 0, static_cast<int>(canvas.scaleWidth()), static_cast<int>(canvas.scaleHeight()));
    surface_.present(changedRegion(figures, bounds));
}

} // namespace dedurovaz
