#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

#include <QRegion>
#include <QSize>
#include <QString>

#include "platform/runtime/colour.h"
#include "platform/draw/plane_canvas.h"
#include "platform/screen/show_surface.h"

#include <xcb/xcb.h>

class QSocketNotifier;

namespace dedurovaz {

class X11Connection;
class X11Image;

// Drawing into an X11 window that another program owns: a screensaver's
// window, a settings dialog's preview, the root window. No window of our
// own is made: the pixels go straight into the foreign window, through an
// X11Image (shared memory where the server offers it, plain puts
// otherwise), over a connection of our own to the display and screen that
// Qt opened. Of the window's events only its structure is selected (its
// size, its end) and the parts uncovered, so keys and clicks on it still
// reach its owner. The canvas follows the window's size at a frame, once
// the size has held for a tenth of a second (at the latest a second after it
// began to change), however many sizes the server reported meanwhile, and
// never after a termination signal. The window counts
// as closed once it is destroyed, or the server refuses a request of ours
// (any X error on our connection is of our own requests), or stops
// answering.
//
// The canvas is at the screen's resolution, and never shorter than a given
// side: a smaller window shows it scaled down, its lines a device pixel
// wide.
//
// Needs the QGuiApplication on Qt's xcb platform. The window must have a
// 24- or 32-bit true-colour visual with 8 bits to each of red, green and
// blue, the visual of every common X server.
class ForeignWindow final : public ShowSurface {
public:
    ~ForeignWindow() override;
    ForeignWindow(const ForeignWindow &) = delete;
    ForeignWindow &operator=(const ForeignWindow &) = delete;

    struct Opening {
        std::unique_ptr<ForeignWindow> window; // null when it could not be opened
        QString error;                         // then one line saying why
    };
    // Opens the window with the given ID, or the root window of the
    // screen Qt opened for 0, with a surface in the given background colour
    // whose shorter side has at least shortestSide logical pixels. It
    // answers within a round trip to the server.
    static Opening open(std::uint32_t id, Colour backColor, int shortestSide);

    Canvas &canvas() override { return canvas_; }
    void present(const QRegion &changed) override;
    void presentAll() override;
    bool closed() const override { return closed_; }

    std::uint32_t id() const { return window_; }

private:
    ForeignWindow(std::unique_ptr<X11Connection> connection, std::uint32_t window, std::uint8_t depth,
                  QSize size, Colour backColor, double screenRatio, int shortestSide);
    // Device pixels to a logical one for a window of the given size.
    double ratioFor(QSize size) const;

    void takeEvents();
    void handle(const xcb_generic_event_t &event);
    // The canvas takes the window's newest size.
    void follow();
    void put(const QRegion &device);
    void close(const QString &why);

    std::unique_ptr<X11Connection> connection_;
    std::uint32_t window_;
    QSize size_; // the window's size in device pixels, as the canvas has it
    QSize reported_; // and as the server last reported it
    // When the server reported it, and when it first differed from size_.
    std::chrono::steady_clock::time_point reportedAt_{};
    std::chrono::steady_clock::time_point changedAt_{};
    double screenRatio_;
    int shortestSide_;
    PlaneCanvas canvas_;
    std::unique_ptr<X11Image> image_;
    std::unique_ptr<QSocketNotifier> notifier_;
    bool closed_ = false;
    bool wholeDue_ = true;
    // Device pixels uncovered since the last frame.
    QRegion exposed_;
};

} // namespace dedurovaz
