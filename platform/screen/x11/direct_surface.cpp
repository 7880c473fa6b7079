#include "platform/screen/x11/direct_surface.h"

#include <QSocketNotifier>

#include <xcb/xcb.h>

#include "platform/draw/plane_canvas.h"
#include "platform/screen/presentation_log.h"
#include "platform/screen/x11/x11_connection.h"
#include "platform/screen/x11/x11_image.h"
#include "platform/screen/x11/x11_visual.h"

namespace dedurovaz {

namespace {

const QString kUser = QStringLiteral("the window's surface");

std::unique_ptr<DirectSurface> refuse(const QString &reason)
{
    notePresentation(kUser, QStringLiteral("the backing store, because %1").arg(reason));
    return {};
}

} // namespace

std::unique_ptr<DirectSurface> DirectSurface::open(std::uint32_t parent, PlaneCanvas &canvas,
                                                   std::function<void()> lost)
{
    // The server Qt opened: the parent's ID means nothing on another one,
    // or another program's window.
    X11Connection::Opening opening = X11Connection::open();
    if (!opening.connection)
        return refuse(opening.reason);
    X11Connection &connection = *opening.connection;
    xcb_connection_t *c = connection.get();
    // Both questions go out before the first answer is awaited.
    const xcb_get_geometry_cookie_t geometryCookie = xcb_get_geometry(c, parent);
    const xcb_get_window_attributes_cookie_t attributesCookie = xcb_get_window_attributes(c, parent);
    X11Connection::Wait wait = X11Connection::Wait::Done;
    const auto geometry = connection.reply<xcb_get_geometry_reply_t>(geometryCookie, &wait);
    const auto attributes = connection.reply<xcb_get_window_attributes_reply_t>(attributesCookie, &wait);
    if (!geometry || !attributes)
        return refuse(QStringLiteral("the program's window could not be asked about on its own connection"));
    if (attributes->_class != XCB_WINDOW_CLASS_INPUT_OUTPUT || !takesRgb32(c, attributes->visual, geometry->depth))
        return refuse(QStringLiteral("the window's visual (depth %1) does not hold 32-bit RGB pixels").arg(geometry->depth));

    // No background: what the window shows until it is put comes from the
    // parent, never a flash of colour. Only the parts uncovered are asked
    // for; clicks and keys go through to the parent as before.
    const xcb_window_t window = xcb_generate_id(c);
    const std::uint32_t values[] = {XCB_BACK_PIXMAP_NONE, XCB_EVENT_MASK_EXPOSURE};
    const xcb_void_cookie_t created =
        xcb_create_window_checked(c, XCB_COPY_FROM_PARENT, window, parent, 0, 0, 1, 1, 0,
                                  XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                                  XCB_CW_BACK_PIXMAP | XCB_CW_EVENT_MASK, values);
    XcbReply<xcb_generic_error_t> error;
    if (connection.check(created, &error) != X11Connection::Wait::Done || error)
        return refuse(QStringLiteral("a child window could not be made"));
    std::unique_ptr<DirectSurface> surface(
        new DirectSurface(std::move(opening.connection), window, geometry->depth, canvas));
    // A first image tells whether the server can reach our memory at all.
    surface->image_->choosePath(canvas.deviceSize());
    if (surface->image_->path() == X11Image::Path::PlainPuts)
        return refuse(surface->image_->reason());
    notePresentation(kUser, QStringLiteral("a child window of its own, past the backing store"));
    surface->lost_ = std::move(lost);
    return surface;
}

DirectSurface::DirectSurface(std::unique_ptr<X11Connection> connection, std::uint32_t window, std::uint8_t depth,
                             PlaneCanvas &canvas)
    : connection_(std::move(connection)), window_(window), canvas_(canvas),
      image_(std::make_unique<X11Image>(*connection_, window, depth, kUser))
{
    // Under the other children of the parent: a widget with a window of its
    // own shows over the surface.
    const std::uint32_t below = XCB_STACK_MODE_BELOW;
    xcb_configure_window(connection_->get(), window_, XCB_CONFIG_WINDOW_STACK_MODE, &below);
    notifier_ = std::make_unique<QSocketNotifier>(connection_->descriptor(), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] { handleEvents(); });
}

DirectSurface::~DirectSurface()
{
    notifier_.reset();
    if (!failed_) {
        // The server may still be reading the image; not past the bound
        // of a wait, nor past a termination signal.
        image_->settle();
        xcb_destroy_window(connection_->get(), window_);
    }
    image_.reset();
}

bool DirectSurface::show(const QRegion &device, const QRect &area)
{
    if (failed_)
        return false;
    takeEvents();
    if (failed_)
        return false;
    QRegion due = device;
    const QRect placed = area.intersected(QRect(QPoint(0, 0), canvas_.deviceSize()).translated(area.topLeft()));
    if (placed.isEmpty()) {
        hide();
        return true;
    }
    xcb_connection_t *c = connection_->get();
    if (placed != area_ || !shown_) {
        const std::uint32_t geometry[] = {std::uint32_t(placed.x()), std::uint32_t(placed.y()),
                                          std::uint32_t(placed.width()), std::uint32_t(placed.height())};
        xcb_configure_window(c, window_,
                             XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                                 XCB_CONFIG_WINDOW_HEIGHT,
                             geometry);
        if (!shown_)
            xcb_map_window(c, window_);
        area_ = placed;
        shown_ = true;
        due = QRect(QPoint(0, 0), placed.size());
    }
    due = (due | exposed_) & QRect(QPoint(0, 0), area_.size());
    exposed_ = QRegion();
    if (!image_->put(canvas_, due)) {
        notePresentation(kUser, QStringLiteral("the backing store, because %1").arg(image_->failure()));
        fail();
        return false;
    }
    if (image_->path() == X11Image::Path::PlainPuts) {
        // It said why.
        fail();
        return false;
    }
    return !failed_;
}

void DirectSurface::hide()
{
    if (!shown_ || failed_)
        return;
    xcb_unmap_window(connection_->get(), window_);
    xcb_flush(connection_->get());
    shown_ = false;
    exposed_ = QRegion();
}

void DirectSurface::takeEvents()
{
    if (failed_)
        return;
    if (!connection_->takeEvents([this](const xcb_generic_event_t &event) { handle(event); }))
        fail();
}

void DirectSurface::handleEvents()
{
    takeEvents();
    // Uncovered while no frame comes, as after a run: put back at once.
    if (!failed_ && shown_ && !exposed_.isEmpty())
        show(QRegion(), area_);
}

void DirectSurface::handle(const xcb_generic_event_t &event)
{
    if (failed_ || image_->handle(event))
        return;
    const std::uint8_t type = event.response_type & 0x7F;
    if (type == 0) {
        // Every request on this connection is ours and about the window:
        // an error means the window or the image cannot be drawn any more.
        notePresentation(kUser, QStringLiteral("the backing store, because the server answered X error %1")
                                    .arg(reinterpret_cast<const xcb_generic_error_t &>(event).error_code));
        fail();
    } else if (type == XCB_EXPOSE) {
        const auto &expose = reinterpret_cast<const xcb_expose_event_t &>(event);
        if (shown_)
            exposed_ += QRect(expose.x, expose.y, expose.width, expose.height);
    }
}

void DirectSurface::fail()
{
    if (failed_)
        return;
    failed_ = true;
    shown_ = false;
    // The window goes with the connection, and the parent shows again.
    if (!connection_->broken()) {
        xcb_destroy_window(connection_->get(), window_);
        xcb_flush(connection_->get());
    }
    if (notifier_)
        notifier_->setEnabled(false);
    if (lost_)
        lost_();
}

} // namespace dedurovaz
