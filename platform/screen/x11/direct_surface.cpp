#include "platform/screen/x11/direct_surface.h"

#include <cstdlib>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <QGuiApplication>
#include <QSocketNotifier>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include "platform/draw/plane_canvas.h"
#include "platform/screen/x11/x11_visual.h"

// Last: Xlib's macros would clash with names above.
#include <X11/Xlib.h>

namespace dedurovaz {

namespace {

// A reply or an error that frees itself.
template <typename Reply>
using Owned = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply>
Owned<Reply> owned(Reply *reply)
{
    return Owned<Reply>(reply, &std::free);
}

} // namespace

std::unique_ptr<DirectSurface> DirectSurface::open(std::uint32_t parent, PlaneCanvas &canvas,
                                                   std::function<void()> lost)
{
    // The server Qt opened, which need not be $DISPLAY's (-display): the
    // parent's ID means nothing on another one, or another program's window.
    auto *x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 == nullptr || x11->display() == nullptr)
        return {};
    xcb_connection_t *connection = xcb_connect(XDisplayString(x11->display()), nullptr);
    const auto refuse = [connection] {
        xcb_disconnect(connection);
        return std::unique_ptr<DirectSurface>();
    };
    if (xcb_connection_has_error(connection))
        return refuse();
    const xcb_query_extension_reply_t *shm = xcb_get_extension_data(connection, &xcb_shm_id);
    if (shm == nullptr || !shm->present)
        return refuse();
    // All three questions go out before the first answer is awaited.
    const xcb_shm_query_version_cookie_t versionCookie = xcb_shm_query_version(connection);
    const xcb_get_geometry_cookie_t geometryCookie = xcb_get_geometry(connection, parent);
    const xcb_get_window_attributes_cookie_t attributesCookie = xcb_get_window_attributes(connection, parent);
    const auto version = owned(xcb_shm_query_version_reply(connection, versionCookie, nullptr));
    const auto geometry = owned(xcb_get_geometry_reply(connection, geometryCookie, nullptr));
    const auto attributes = owned(xcb_get_window_attributes_reply(connection, attributesCookie, nullptr));
    if (!version || !geometry || !attributes || attributes->_class != XCB_WINDOW_CLASS_INPUT_OUTPUT
        || !takesRgb32(connection, attributes->visual, geometry->depth))
        return refuse();

    // No background: what the window shows until it is put comes from the
    // parent, never a flash of colour. Only the parts uncovered are asked
    // for; clicks and keys go through to the parent as before.
    const xcb_window_t window = xcb_generate_id(connection);
    const std::uint32_t values[] = {XCB_BACK_PIXMAP_NONE, XCB_EVENT_MASK_EXPOSURE};
    const xcb_void_cookie_t created = xcb_create_window_checked(
        connection, XCB_COPY_FROM_PARENT, window, parent, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
        XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXMAP | XCB_CW_EVENT_MASK, values);
    if (owned(xcb_request_check(connection, created)))
        return refuse();
    std::unique_ptr<DirectSurface> surface(new DirectSurface(connection, window, geometry->depth, canvas));
    surface->completionEvent_ = std::uint8_t(shm->first_event + XCB_SHM_COMPLETION);
    // A first image tells whether the server can reach our memory at all.
    if (!surface->makeImage(canvas.deviceSize()))
        return {};
    surface->lost_ = std::move(lost);
    return surface;
}

DirectSurface::DirectSurface(xcb_connection_t *connection, std::uint32_t window, std::uint8_t depth,
                             PlaneCanvas &canvas)
    : connection_(connection), window_(window), depth_(depth), canvas_(canvas)
{
    // Under the other children of the parent: a widget with a window of its
    // own shows over the surface.
    const std::uint32_t below = XCB_STACK_MODE_BELOW;
    xcb_configure_window(connection_, window_, XCB_CONFIG_WINDOW_STACK_MODE, &below);
    gc_ = xcb_generate_id(connection_);
    const std::uint32_t noExposures = 0;
    xcb_create_gc(connection_, gc_, window_, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection_), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] { handleEvents(); });
}

DirectSurface::~DirectSurface()
{
    notifier_.reset();
    if (!failed_) {
        // The server may still be reading the image.
        awaitCompletion();
        xcb_destroy_window(connection_, window_);
        xcb_flush(connection_);
    }
    dropImage();
    // The server frees whatever is left of ours with the connection.
    xcb_disconnect(connection_);
}

bool DirectSurface::makeImage(QSize size)
{
    dropImage();
    if (size.isEmpty())
        return true;
    const std::size_t bytes = std::size_t(size.width()) * std::size_t(size.height()) * 4;
    const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (id == -1) {
        fail();
        return false;
    }
    void *pixels = shmat(id, nullptr, 0);
    if (pixels == reinterpret_cast<void *>(-1)) {
        shmctl(id, IPC_RMID, nullptr);
        fail();
        return false;
    }
    const std::uint32_t segment = xcb_generate_id(connection_);
    const auto error = owned(xcb_request_check(connection_, xcb_shm_attach_checked(connection_, segment, id, 1)));
    // Once both ends hold it (or the server could not), the segment goes
    // when the last of them lets go: even if the program is killed.
    shmctl(id, IPC_RMID, nullptr);
    if (error || xcb_connection_has_error(connection_)) {
        shmdt(pixels);
        fail();
        return false;
    }
    segment_ = segment;
    pixels_ = pixels;
    imageSize_ = size;
    return true;
}

void DirectSurface::dropImage()
{
    if (pixels_ == nullptr)
        return;
    if (!failed_)
        xcb_shm_detach(connection_, segment_);
    shmdt(pixels_);
    pixels_ = nullptr;
    imageSize_ = QSize();
}

bool DirectSurface::show(const QRegion &device, const QRect &area)
{
    if (failed_)
        return false;
    takeEvents();
    if (failed_)
        return false;
    QRegion due = device;
    if (canvas_.deviceSize() != imageSize_) {
        awaitCompletion();
        if (failed_ || !makeImage(canvas_.deviceSize()))
            return false;
    }
    const QRect placed = area.intersected(QRect(QPoint(0, 0), imageSize_).translated(area.topLeft()));
    if (placed.isEmpty()) {
        hide();
        return true;
    }
    if (placed != area_ || !shown_) {
        const std::uint32_t geometry[] = {std::uint32_t(placed.x()), std::uint32_t(placed.y()),
                                          std::uint32_t(placed.width()), std::uint32_t(placed.height())};
        xcb_configure_window(connection_, window_,
                             XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                                 XCB_CONFIG_WINDOW_HEIGHT,
                             geometry);
        if (!shown_)
            xcb_map_window(connection_, window_);
        area_ = placed;
        shown_ = true;
        due = QRect(QPoint(0, 0), placed.size());
    }
    awaitCompletion();
    if (failed_)
        return false;
    due = (due | exposed_) & QRect(QPoint(0, 0), area_.size());
    exposed_ = QRegion();
    if (due.isEmpty())
        return true;
    canvas_.show(due, static_cast<QRgb *>(pixels_), imageSize_.width());
    for (const QRect *rect = due.begin(); rect != due.end(); ++rect) {
        // Only the last put asks for the note that the image was read.
        const std::uint8_t note = rect + 1 == due.end() ? 1 : 0;
        xcb_shm_put_image(connection_, window_, gc_, std::uint16_t(imageSize_.width()),
                          std::uint16_t(imageSize_.height()), std::uint16_t(rect->x()), std::uint16_t(rect->y()),
                          std::uint16_t(rect->width()), std::uint16_t(rect->height()), std::int16_t(rect->x()),
                          std::int16_t(rect->y()), depth_, XCB_IMAGE_FORMAT_Z_PIXMAP, note, segment_, 0);
    }
    pending_ = true;
    xcb_flush(connection_);
    return !failed_;
}

void DirectSurface::hide()
{
    if (!shown_ || failed_)
        return;
    xcb_unmap_window(connection_, window_);
    xcb_flush(connection_);
    shown_ = false;
    exposed_ = QRegion();
}

void DirectSurface::awaitCompletion()
{
    while (pending_ && !failed_) {
        const auto event = owned(xcb_wait_for_event(connection_));
        if (!event) {
            fail();
            return;
        }
        handle(event.get());
    }
}

void DirectSurface::takeEvents()
{
    if (failed_)
        return;
    while (const auto event = owned(xcb_poll_for_event(connection_)))
        handle(event.get());
    if (xcb_connection_has_error(connection_))
        fail();
}

void DirectSurface::handleEvents()
{
    takeEvents();
    // Uncovered while no frame comes, as after a run: put back at once.
    if (!failed_ && shown_ && !exposed_.isEmpty() && !pending_)
        show(QRegion(), area_);
}

void DirectSurface::handle(const void *message)
{
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    const std::uint8_t type = event->response_type & 0x7F;
    if (type == 0) {
        // Every request on this connection is ours and about the window:
        // an error means the window or the image cannot be drawn any more.
        fail();
    } else if (type == completionEvent_) {
        pending_ = false;
    } else if (type == XCB_EXPOSE) {
        const auto *expose = static_cast<const xcb_expose_event_t *>(message);
        if (shown_)
            exposed_ += QRect(expose->x, expose->y, expose->width, expose->height);
    }
}

void DirectSurface::fail()
{
    if (failed_)
        return;
    failed_ = true;
    pending_ = false;
    shown_ = false;
    // The window goes with the connection, and the parent shows again.
    xcb_destroy_window(connection_, window_);
    xcb_flush(connection_);
    if (notifier_)
        notifier_->setEnabled(false);
    if (lost_)
        lost_();
}

} // namespace dedurovaz
