#pragma once

class QRegion;

namespace dedurovaz {

class Canvas;

// A surface that a show draws on and puts on the screen: an X11 window the
// host hands out, or a full-screen window of the program's own. The canvas
// follows the surface's size; present puts what changed on the screen at
// once. Regions are in the canvas's logical pixels.
class ShowSurface {
public:
    virtual ~ShowSurface() = default;

    virtual Canvas &canvas() = 0;

    // Puts the changed part on the screen now (all of it when the surface
    // has just changed its size or been uncovered).
    virtual void present(const QRegion &changed) = 0;
    // Puts the whole surface on the screen now: after a clear.
    virtual void presentAll() = 0;

    // True once the surface has gone (the window destroyed or closed) or its
    // user asked for the end.
    virtual bool closed() const = 0;
};

} // namespace dedurovaz
