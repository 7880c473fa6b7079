#include "platform/screen/x11/foreign_window.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QRegion>
#include <QScreen>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include "platform/screen/x11/x11_visual.h"

namespace dedurovaz {

namespace {

// Bytes of pixels in one request at most: well under the smallest request
// limit a server may have (256 KiB without BIG-REQUESTS), and small enough
// that a strip stays in the cache between composing and sending it.
constexpr std::size_t kStripBytes = 128 * 1024;

// A reply that frees itself.
template <typename Reply>
using ReplyPointer = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply>
ReplyPointer<Reply> owned(Reply *reply)
{
    return ReplyPointer<Reply>(reply, &std::free);
}

QString hexId(std::uint32_t id) { return QStringLiteral("0x%1").arg(id, 0, 16); }

// The root window of the display's default screen.
xcb_window_t defaultRoot(xcb_connection_t *connection)
{
    int screenNumber = 0;
    char *host = nullptr;
    int display = 0;
    if (xcb_parse_display(nullptr, &host, &display, &screenNumber) == 0)
        screenNumber = 0;
    std::free(host);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int index = 0; screens.rem > 0; ++index, xcb_screen_next(&screens)) {
        if (index == screenNumber)
            return screens.data->root;
    }
    screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    return screens.rem > 0 ? screens.data->root : 0;
}

// The logical side that covers a side of device pixels at a ratio.
int logicalSide(int device, double ratio) { return static_cast<int>(std::ceil(device / ratio)); }

} // namespace

ForeignWindow::Opening ForeignWindow::open(std::uint32_t id, Colour backColor, int shortestSide)
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (connection == nullptr)
        return {nullptr, QStringLiteral("dedurovaz: drawing into an X11 window needs an X11 display")};
    const xcb_window_t window = id != 0 ? id : defaultRoot(connection);
    const QString name = QStringLiteral("X11 window %1").arg(hexId(window));

    // Both questions go out before the first answer is awaited.
    const xcb_get_geometry_cookie_t geometryCookie = xcb_get_geometry(connection, window);
    const xcb_get_window_attributes_cookie_t attributesCookie = xcb_get_window_attributes(connection, window);
    xcb_generic_error_t *error = nullptr;
    const auto geometry = owned(xcb_get_geometry_reply(connection, geometryCookie, &error));
    std::free(error);
    error = nullptr;
    const auto attributes = owned(xcb_get_window_attributes_reply(connection, attributesCookie, &error));
    std::free(error);
    if (!geometry || !attributes)
        return {nullptr, QStringLiteral("dedurovaz: there is no %1 on the display %2")
                             .arg(name, QString::fromLocal8Bit(qgetenv("DISPLAY")))};
    if (attributes->_class == XCB_WINDOW_CLASS_INPUT_ONLY)
        return {nullptr, QStringLiteral("dedurovaz: the %1 is for input only and cannot be drawn into").arg(name)};
    if (!takesRgb32(connection, attributes->visual, geometry->depth)) {
        return {nullptr, QStringLiteral("dedurovaz: the %1 has a visual of depth %2 that is not 24-bit true colour")
                             .arg(name)
                             .arg(geometry->depth)};
    }

    // Our own event mask on the window, beside whatever this connection had
    // selected there already (Qt watches the root window): its size, its
    // end, and the parts that come back into view. No input.
    const std::uint32_t mask =
        attributes->your_event_mask | XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_EXPOSURE;
    xcb_change_window_attributes(connection, window, XCB_CW_EVENT_MASK, &mask);

    const QScreen *screen = QGuiApplication::primaryScreen();
    const double ratio = screen ? screen->devicePixelRatio() : 1.0;
    std::unique_ptr<ForeignWindow> opened(new ForeignWindow(connection, window, geometry->depth, geometry->width,
                                                            geometry->height, backColor, ratio, shortestSide));
    return {std::move(opened), {}};
}

ForeignWindow::ForeignWindow(xcb_connection_t *connection, std::uint32_t window, std::uint8_t depth, int width,
                             int height, Colour backColor, double screenRatio, int shortestSide)
    : connection_(connection), window_(window), depth_(depth), width_(width), height_(height),
      screenRatio_(screenRatio), shortestSide_(shortestSide),
      canvas_(QSize(logicalSide(width, ratioFor(width, height)), logicalSide(height, ratioFor(width, height))),
              backColor, ratioFor(width, height))
{
    gc_ = xcb_generate_id(connection_);
    xcb_create_gc(connection_, gc_, window_, 0, nullptr);
    const std::size_t limit = std::size_t{xcb_get_maximum_request_length(connection_)} * 4;
    // The request's own header and some room besides.
    stripBytes_ = std::min(kStripBytes, limit > 1024 ? limit - 1024 : limit / 2);
    QCoreApplication::instance()->installNativeEventFilter(this);
}

ForeignWindow::~ForeignWindow()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
    xcb_free_gc(connection_, gc_);
    xcb_flush(connection_);
}

void ForeignWindow::present(const QRegion &changed)
{
    if (closed_)
        return;
    if (wholeDue_) {
        presentAll();
        return;
    }
    const QRect bounds(QPoint(0, 0), canvas_.size());
    const double ratio = canvas_.devicePixelRatio();
    for (const QRect &rect : changed)
        put(deviceArea(rect.intersected(bounds), ratio));
    xcb_flush(connection_);
}

void ForeignWindow::presentAll()
{
    if (closed_)
        return;
    wholeDue_ = false;
    put(QRect(0, 0, width_, height_));
    xcb_flush(connection_);
}

void ForeignWindow::put(const QRect &device)
{
    const QRect area =
        device.intersected(QRect(0, 0, width_, height_)).intersected(QRect(QPoint(0, 0), canvas_.deviceSize()));
    if (area.isEmpty())
        return;
    const std::size_t rowBytes = std::size_t(area.width()) * sizeof(QRgb);
    const int stripRows = std::max(1, static_cast<int>(stripBytes_ / rowBytes));
    for (int top = area.top(); top <= area.bottom(); top += stripRows) {
        const int rows = std::min(stripRows, area.bottom() + 1 - top);
        strip_.resize(std::size_t(area.width()) * std::size_t(rows));
        canvas_.show(QRegion(area.left(), top, area.width(), rows), strip_.data(), area.width(),
                     QPoint(-area.left(), -top));
        xcb_put_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window_, gc_, std::uint16_t(area.width()),
                      std::uint16_t(rows), std::int16_t(area.left()), std::int16_t(top), 0, depth_,
                      std::uint32_t(rowBytes * std::size_t(rows)),
                      reinterpret_cast<const std::uint8_t *>(strip_.data()));
    }
}

double ForeignWindow::ratioFor(int width, int height) const
{
    const int shorter = std::max(1, std::min(width, height));
    return std::min(screenRatio_, double(shorter) / std::max(1, shortestSide_));
}

void ForeignWindow::follow(int width, int height)
{
    if (width == width_ && height == height_)
        return;
    width_ = width;
    height_ = height;
    const double ratio = ratioFor(width, height);
    if (ratio != canvas_.devicePixelRatio())
        canvas_.setDevicePixelRatio(ratio);
    canvas_.resize(QSize(logicalSide(width, ratio), logicalSide(height, ratio)));
    wholeDue_ = true;
}

bool ForeignWindow::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    switch (event->response_type & 0x7F) {
    case 0: {
        // An error of a request about the window: it has gone (or cannot
        // take our pixels any more). Ours alone, so Qt need not report it.
        const auto *error = reinterpret_cast<const xcb_generic_error_t *>(event);
        if (error->resource_id != window_ && error->resource_id != gc_)
            return false;
        closed_ = true;
        return true;
    }
    case XCB_CONFIGURE_NOTIFY: {
        const auto *configure = reinterpret_cast<const xcb_configure_notify_event_t *>(event);
        if (configure->window == window_)
            follow(configure->width, configure->height);
        return false;
    }
    case XCB_DESTROY_NOTIFY: {
        const auto *destroy = reinterpret_cast<const xcb_destroy_notify_event_t *>(event);
        if (destroy->window == window_)
            closed_ = true;
        return false;
    }
    case XCB_EXPOSE: {
        // Uncovered parts hold the window's own background now.
        if (reinterpret_cast<const xcb_expose_event_t *>(event)->window == window_)
            wholeDue_ = true;
        return false;
    }
    default:
        return false;
    }
}

} // namespace dedurovaz
