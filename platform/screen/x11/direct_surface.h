#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include <QRect>
#include <QRegion>
#include <QSize>

#include <xcb/xcb.h>

class QSocketNotifier;

namespace dedurovaz {

class PlaneCanvas;
class X11Connection;
class X11Image;

// The drawing surface put on an X11 screen past the window's backing
// store: a child window of our own in the program's window, over the
// surface's place, filled from an image in memory shared with the server
// (the MIT-SHM extension, through X11Image), on a connection of our own. A
// frame is one compose of the changed area into the shared image and one
// put request for each of its rectangles, with no round trip: only before
// the image is written again is the server's note awaited that it has read
// the last frame, and as a rule that note came long before. Parts that the
// server reports uncovered are put again from the image.
//
// The window lies under the other children of the program's window, so
// that widgets with a window of their own show over it. Widgets without
// one are drawn in the program's window itself and so under ours: while one
// of them lies over the surface, the owner hides this window.
//
// open() gives nothing where this cannot work: no X server to connect to
// (the one Qt opened, which -display may have chosen over $DISPLAY),
// no MIT-SHM (or a server that cannot reach our memory, as over a
// network), or a window whose pixels are not what a QImage of 32-bit RGB
// holds; the presentation log says why. An error later on ends it, as does
// a server that stops answering or a termination signal during a wait for
// the server: failed() says so from then on, the window is gone, and lost()
// has been called once, from the event loop or from show().
class DirectSurface {
public:
    // A child of the X11 window parent, showing canvas; nothing is shown
    // before the first show().
    static std::unique_ptr<DirectSurface> open(std::uint32_t parent, PlaneCanvas &canvas,
                                               std::function<void()> lost);
    ~DirectSurface();
    DirectSurface(const DirectSurface &) = delete;
    DirectSurface &operator=(const DirectSurface &) = delete;

    // Places the window at area (device pixels of the parent, no larger
    // than the canvas's image), shows it, and puts there the canvas's
    // picture over the given device pixels of the image: all of it when the
    // window was hidden, moved or resized. False once this has failed.
    bool show(const QRegion &device, const QRect &area);
    void hide();
    bool shown() const { return shown_; }
    bool failed() const { return failed_; }

private:
    DirectSurface(std::unique_ptr<X11Connection> connection, std::uint32_t window, std::uint8_t depth,
                  PlaneCanvas &canvas);

    // Handles the events that have come; handleEvents() also puts back
    // what was uncovered.
    void takeEvents();
    void handleEvents();
    void handle(const xcb_generic_event_t &event);
    void fail();

    std::unique_ptr<X11Connection> connection_;
    std::uint32_t window_;
    PlaneCanvas &canvas_;
    // The shared image: the canvas's device size, 32-bit pixels.
    std::unique_ptr<X11Image> image_;
    std::function<void()> lost_;
    std::unique_ptr<QSocketNotifier> notifier_;

    QRect area_;
    bool shown_ = false;
    bool failed_ = false;
    // Parts of the window uncovered since they were last put.
    QRegion exposed_;
};

} // namespace dedurovaz
