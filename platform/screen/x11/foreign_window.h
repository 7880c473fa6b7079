#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <QAbstractNativeEventFilter>
#include <QString>

#include "platform/runtime/colour.h"
#include "platform/draw/plane_canvas.h"
#include "platform/screen/show_surface.h"

struct xcb_connection_t;

namespace dedurovaz {

// Drawing into an X11 window that another program owns: a screensaver's
// window, a settings dialog's preview, the root window. No window of our
// own is made: the pixels go straight into the foreign window over Qt's X11
// connection, in strips under the server's request limit. Of the window's
// events only its structure is selected (its size, its end), so keys and
// clicks on it still reach its owner. The canvas follows the window's size
// as soon as the server reports it, and the window counts as closed once it
// is destroyed or the server refuses to draw into it.
//
// The canvas is at the screen's resolution, and never shorter than a given
// side: a smaller window shows it scaled down, its lines a device pixel
// wide.
//
// Needs the QGuiApplication on Qt's xcb platform. The window must have a
// 24- or 32-bit true-colour visual with 8 bits to each of red, green and
// blue, the visual of every common X server.
class ForeignWindow final : public ShowSurface, private QAbstractNativeEventFilter {
public:
    ~ForeignWindow() override;
    ForeignWindow(const ForeignWindow &) = delete;
    ForeignWindow &operator=(const ForeignWindow &) = delete;

    struct Opening {
        std::unique_ptr<ForeignWindow> window; // null when it could not be opened
        QString error;                         // then one line saying why
    };
    // Opens the window with the given ID, or the root window of the
    // display's default screen for 0, with a surface in the given
    // background colour whose shorter side has at least shortestSide
    // logical pixels. It answers within a round trip to the server.
    static Opening open(std::uint32_t id, Colour backColor, int shortestSide);

    Canvas &canvas() override { return canvas_; }
    void present(const QRegion &changed) override;
    void presentAll() override;
    bool closed() const override { return closed_; }

    std::uint32_t id() const { return window_; }

private:
    ForeignWindow(xcb_connection_t *connection, std::uint32_t window, std::uint8_t depth, int width, int height,
                  Colour backColor, double screenRatio, int shortestSide);
    // Device pixels to a logical one for a window of the given size.
    double ratioFor(int width, int height) const;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;
    void follow(int width, int height);
    void put(const QRect &device);

    xcb_connection_t *connection_;
    std::uint32_t window_;
    std::uint32_t gc_ = 0;
    std::uint8_t depth_;
    int width_;  // the window's size in device pixels
    int height_;
    double screenRatio_;
    int shortestSide_;
    PlaneCanvas canvas_;
    bool closed_ = false;
    bool wholeDue_ = true;
    std::size_t stripBytes_ = 0;
    std::vector<QRgb> strip_;
};

} // namespace dedurovaz
