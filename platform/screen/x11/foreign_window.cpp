#include "platform/screen/x11/foreign_window.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include <QGuiApplication>
#include <QRegion>
#include <QScreen>
#include <QSocketNotifier>

#include <xcb/xcb.h>

#include "platform/runtime/termination_signals.h"
#include "platform/screen/presentation_log.h"
#include "platform/screen/x11/x11_connection.h"
#include "platform/screen/x11/x11_image.h"
#include "platform/screen/x11/x11_visual.h"

namespace dedurovaz {

namespace {

QString hexId(std::uint32_t id) { return QStringLiteral("0x%1").arg(id, 0, 16); }

// Uncovered rectangles kept apart before they are taken as their bounds.
constexpr int kMostExposedRectangles = 16;

// How long a new size must hold before the canvas follows it, and how long
// the canvas may lag behind a size that never holds.
constexpr std::chrono::milliseconds kSizeSettles(100);
constexpr std::chrono::milliseconds kLongestLag(1000);

// The logical side that covers a side of device pixels at a ratio.
int logicalSide(int device, double ratio) { return static_cast<int>(std::ceil(device / ratio)); }

} // namespace

ForeignWindow::Opening ForeignWindow::open(std::uint32_t id, Colour backColor, int shortestSide)
{
    X11Connection::Opening opening = X11Connection::open();
    if (!opening.connection)
        return {nullptr, QStringLiteral("dedurovaz: drawing into an X11 window needs an X11 display (%1)")
                             .arg(opening.reason)};
    X11Connection &connection = *opening.connection;
    xcb_connection_t *c = connection.get();
    const xcb_window_t window = id != 0 ? id : connection.screen()->root;
    const QString name = QStringLiteral("X11 window %1").arg(hexId(window));

    // Both questions go out before the first answer is awaited.
    const xcb_get_geometry_cookie_t geometryCookie = xcb_get_geometry(c, window);
    const xcb_get_window_attributes_cookie_t attributesCookie = xcb_get_window_attributes(c, window);
    X11Connection::Wait wait = X11Connection::Wait::Done;
    const auto geometry = connection.reply<xcb_get_geometry_reply_t>(geometryCookie, &wait);
    const auto attributes = connection.reply<xcb_get_window_attributes_reply_t>(attributesCookie, &wait);
    if (wait == X11Connection::Wait::TimedOut || wait == X11Connection::Wait::Broken)
        return {nullptr, QStringLiteral("dedurovaz: the display %1 did not answer about the %2")
                             .arg(connection.displayName(), name)};
    if (!geometry || !attributes)
        return {nullptr, QStringLiteral("dedurovaz: there is no %1 on the display %2").arg(name, connection.displayName())};
    if (attributes->_class == XCB_WINDOW_CLASS_INPUT_ONLY)
        return {nullptr, QStringLiteral("dedurovaz: the %1 is for input only and cannot be drawn into").arg(name)};
    if (!takesRgb32(c, attributes->visual, geometry->depth)) {
        return {nullptr, QStringLiteral("dedurovaz: the %1 has a visual of depth %2 that is not 24-bit true colour")
                             .arg(name)
                             .arg(geometry->depth)};
    }

    // The window's size, its end, and the parts that come back into view,
    // on our own connection. No input.
    const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_EXPOSURE;
    xcb_change_window_attributes(c, window, XCB_CW_EVENT_MASK, &mask);

    const QScreen *screen = QGuiApplication::primaryScreen();
    const double ratio = screen ? screen->devicePixelRatio() : 1.0;
    std::unique_ptr<ForeignWindow> opened(new ForeignWindow(std::move(opening.connection), window, geometry->depth,
                                                            QSize(geometry->width, geometry->height), backColor,
                                                            ratio, shortestSide));
    return {std::move(opened), {}};
}

ForeignWindow::ForeignWindow(std::unique_ptr<X11Connection> connection, std::uint32_t window, std::uint8_t depth,
                             QSize size, Colour backColor, double screenRatio, int shortestSide)
    : connection_(std::move(connection)), window_(window), size_(size), reported_(size), screenRatio_(screenRatio),
      shortestSide_(shortestSide),
      canvas_(QSize(logicalSide(size.width(), ratioFor(size)), logicalSide(size.height(), ratioFor(size))),
              backColor, ratioFor(size)),
      image_(std::make_unique<X11Image>(*connection_, window, depth,
                                        QStringLiteral("the show in X11 window %1").arg(hexId(window))))
{
    image_->choosePath(canvas_.deviceSize());
    notifier_ = std::make_unique<QSocketNotifier>(connection_->descriptor(), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] { takeEvents(); });
}

ForeignWindow::~ForeignWindow()
{
    notifier_.reset();
    if (!closed_)
        image_->settle();
    image_.reset();
}

void ForeignWindow::present(const QRegion &changed)
{
    takeEvents();
    if (closed_)
        return;
    follow();
    if (wholeDue_) {
        presentAll();
        return;
    }
    const QRect bounds(QPoint(0, 0), canvas_.size());
    const double ratio = canvas_.devicePixelRatio();
    QRegion device = exposed_;
    for (const QRect &rect : changed)
        device += deviceArea(rect.intersected(bounds), ratio);
    put(device);
}

void ForeignWindow::presentAll()
{
    takeEvents();
    if (closed_)
        return;
    follow();
    wholeDue_ = false;
    exposed_ = QRegion();
    put(QRect(QPoint(0, 0), size_));
}

void ForeignWindow::put(const QRegion &device)
{
    exposed_ = QRegion();
    const QRegion area = device & QRect(QPoint(0, 0), size_) & QRect(QPoint(0, 0), canvas_.deviceSize());
    if (!image_->put(canvas_, area)) {
        close(image_->failure());
        return;
    }
    if (image_->fellBack()) {
        // The shared puts went wrong: everything again, in plain puts.
        image_->clearFellBack();
        wholeDue_ = true;
    }
}

double ForeignWindow::ratioFor(QSize size) const
{
    const int shorter = std::max(1, std::min(size.width(), size.height()));
    return std::min(screenRatio_, double(shorter) / std::max(1, shortestSide_));
}

void ForeignWindow::follow()
{
    if (reported_ == size_ || TerminationSignals::requested())
        return;
    // A size that still changes, as while its owner drags the window's
    // edge, is followed once it has held for a moment, or at the latest a
    // second after the first change: making the canvas again at each frame
    // of a resize storm would cost a whole frame's pixels every time.
    const auto now = std::chrono::steady_clock::now();
    if (now - reportedAt_ < kSizeSettles && now - changedAt_ < kLongestLag)
        return;
    size_ = reported_;
    const double ratio = ratioFor(size_);
    if (ratio != canvas_.devicePixelRatio())
        canvas_.setDevicePixelRatio(ratio);
    canvas_.resize(QSize(logicalSide(size_.width(), ratio), logicalSide(size_.height(), ratio)));
    wholeDue_ = true;
}

void ForeignWindow::takeEvents()
{
    if (closed_)
        return;
    if (!connection_->takeEvents([this](const xcb_generic_event_t &event) { handle(event); }))
        close(QStringLiteral("the connection to the server broke"));
}

void ForeignWindow::handle(const xcb_generic_event_t &event)
{
    if (closed_ || image_->handle(event))
        return;
    switch (event.response_type & 0x7F) {
    case 0: {
        // Every request on this connection is the show's: an error of any
        // kind means the window cannot be drawn into as it was.
        const auto &error = reinterpret_cast<const xcb_generic_error_t &>(event);
        close(QStringLiteral("the server answered X error %1 to request %2.%3")
                  .arg(error.error_code)
                  .arg(error.major_code)
                  .arg(error.minor_code));
        break;
    }
    case XCB_CONFIGURE_NOTIFY: {
        // Only noted: the canvas follows once, at the next frame.
        const auto &configure = reinterpret_cast<const xcb_configure_notify_event_t &>(event);
        const QSize size(configure.width, configure.height);
        if (configure.window == window_ && size != reported_) {
            const auto now = std::chrono::steady_clock::now();
            if (reported_ == size_)
                changedAt_ = now;
            reported_ = size;
            reportedAt_ = now;
        }
        break;
    }
    case XCB_DESTROY_NOTIFY:
        if (reinterpret_cast<const xcb_destroy_notify_event_t &>(event).window == window_)
            close(QStringLiteral("the window was destroyed"));
        break;
    case XCB_EXPOSE: {
        // Uncovered parts hold the window's own background now: put again
        // at the next frame, a few at most (a window that grows by a pixel
        // uncovers two strips, a thousand times a second in a storm).
        const auto &expose = reinterpret_cast<const xcb_expose_event_t &>(event);
        if (expose.window == window_) {
            exposed_ += QRect(expose.x, expose.y, expose.width, expose.height);
            if (exposed_.rectCount() > kMostExposedRectangles)
                exposed_ = exposed_.boundingRect();
        }
        break;
    }
    default:
        break;
    }
}

void ForeignWindow::close(const QString &why)
{
    if (closed_)
        return;
    closed_ = true;
    notePresentation(QStringLiteral("the show in X11 window %1").arg(hexId(window_)), QStringLiteral("ends, because %1").arg(why));
    if (notifier_)
        notifier_->setEnabled(false);
}

} // namespace dedurovaz
