#include "platform/screen/x11/x11_image.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/shm.h>
#include <unistd.h>

#include <xcb/shm.h>

#include "platform/draw/plane_canvas.h"
#include "platform/runtime/frame_pacer.h"
#include "platform/screen/presentation_log.h"

namespace dedurovaz {

namespace {

// Bytes of pixels in one plain put at most: well under the smallest request
// limit a server may have (256 KiB without BIG-REQUESTS), small enough that
// a strip stays in the cache between composing and sending it, and that a
// local socket reported writable (a quarter of its 208 KiB buffer or less
// in use) takes it whole, so that xcb never waits inside its write.
constexpr std::size_t kStripBytes = 64 * 1024;

SteadyTime now()
{
    return std::chrono::duration_cast<SteadyTime>(std::chrono::steady_clock::now().time_since_epoch());
}

// One slot of the frame rate. Paced frames begin a slot apart, give or
// take the time the program takes to reach them; a put that begins less
// than half a slot after the last is a repaint.
constexpr SteadyTime kSlot = SteadyTime(std::chrono::seconds(1)) / FramePacer::kFramesPerSecond;
constexpr SteadyTime kSoonAfter = kSlot / 2;

QString systemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

QString waitName(X11Connection::Wait wait)
{
    switch (wait) {
    case X11Connection::Wait::Done:
        return QStringLiteral("done");
    case X11Connection::Wait::Interrupted:
        return QStringLiteral("a termination signal came while waiting for the server");
    case X11Connection::Wait::TimedOut:
        return QStringLiteral("the server did not answer within %1 ms")
            .arg(X11Connection::kAnswerLimitMilliseconds);
    case X11Connection::Wait::Broken:
        return QStringLiteral("the connection to the server broke");
    }
    return {};
}

} // namespace

const char *X11Image::pathName(Path path)
{
    switch (path) {
    case Path::SharedDescriptor:
        return "MIT-SHM through a memory file";
    case Path::SharedSegment:
        return "MIT-SHM through a System V segment";
    case Path::PlainPuts:
        return "plain puts";
    }
    return "";
}

X11Image::X11Image(X11Connection &connection, std::uint32_t window, std::uint8_t depth, QString user)
    : connection_(connection), window_(window), depth_(depth), user_(std::move(user))
{
    xcb_connection_t *c = connection_.get();
    gc_ = xcb_generate_id(c);
    const std::uint32_t noExposures = 0;
    xcb_create_gc(c, gc_, window_, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    const std::size_t limit = std::size_t{xcb_get_setup(c)->maximum_request_length} * 4;
    // The request's own header and some room besides.
    stripBytes_ = std::min(kStripBytes, limit > 2048 ? limit - 1024 : limit / 2);
}

X11Image::~X11Image()
{
    // What the server still reads it reads from its own mapping.
    for (Shared &image : images_)
        drop(image);
    if (!connection_.broken()) {
        xcb_free_gc(connection_.get(), gc_);
        xcb_flush(connection_.get());
    }
}

void X11Image::choosePath(QSize size)
{
    if (chosen_)
        return;
    chosen_ = true;
    xcb_connection_t *c = connection_.get();
    X11Connection::Wait wait = X11Connection::Wait::Done;
    static constexpr char kShm[] = "MIT-SHM";
    const auto extension = connection_.reply<xcb_query_extension_reply_t>(
        xcb_query_extension(c, sizeof kShm - 1, kShm), &wait);
    if (!extension || !extension->present) {
        fallBack(extension ? QStringLiteral("the server has no MIT-SHM extension") : waitName(wait));
        return;
    }
    const auto version = connection_.reply<xcb_shm_query_version_reply_t>(xcb_shm_query_version(c), &wait);
    if (!version) {
        fallBack(waitName(wait));
        return;
    }
    shmOpcode_ = extension->major_opcode;
    completionEvent_ = std::uint8_t(extension->first_event + XCB_SHM_COMPLETION);
    const bool version12 = version->major_version > 1 || (version->major_version == 1 && version->minor_version >= 2);
    descriptors_ = version12 && connection_.passesDescriptors();
    if (!descriptors_) {
        notePresentation(user_, QStringLiteral("no memory file for MIT-SHM, because %1")
                        .arg(version12 ? QStringLiteral("the connection is not a local socket")
                                       : QStringLiteral("the server's MIT-SHM is older than 1.2")));
    }
    path_ = descriptors_ ? Path::SharedDescriptor : Path::SharedSegment;
    const std::size_t bytes = std::size_t(std::max(1, size.width())) * std::size_t(std::max(1, size.height())) * 4;
    if (makeShared(images_[0], bytes)) {
        size_ = size;
        notePresentation(user_, QString::fromLatin1(pathName(path_)));
    }
    // Nothing was put yet that would have to be put again.
    fellBack_ = false;
}

bool X11Image::makeShared(Shared &image, std::size_t bytes)
{
    if (path_ == Path::SharedDescriptor) {
        if (makeFromDescriptor(image, bytes))
            return true;
        if (path_ == Path::PlainPuts)
            return false;
        notePresentation(user_, QStringLiteral("no memory file for MIT-SHM, because %1").arg(reason_));
        path_ = Path::SharedSegment;
        descriptors_ = false;
    }
    if (path_ == Path::SharedSegment && makeSegment(image, bytes))
        return true;
    fallBack(reason_);
    return false;
}

bool X11Image::makeFromDescriptor(Shared &image, std::size_t bytes)
{
    const int file = memfd_create("dedurovaz-frame", MFD_CLOEXEC);
    if (file == -1) {
        reason_ = QStringLiteral("memfd_create: %1").arg(systemError());
        return false;
    }
    void *pixels = nullptr;
    if (ftruncate(file, off_t(bytes)) != 0
        || (pixels = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, file, 0)) == MAP_FAILED) {
        reason_ = QStringLiteral("a memory file of %1 bytes: %2").arg(bytes).arg(systemError());
        close(file);
        return false;
    }
    xcb_connection_t *c = connection_.get();
    const std::uint32_t segment = xcb_generate_id(c);
    // The request takes the descriptor, and xcb closes it once sent: from
    // then on the memory goes when both the server and we let go of it.
    const xcb_void_cookie_t attached = xcb_shm_attach_fd_checked(c, segment, file, 1);
    XcbReply<xcb_generic_error_t> error;
    const X11Connection::Wait wait = connection_.check(attached, &error);
    if (wait != X11Connection::Wait::Done || error) {
        munmap(pixels, bytes);
        if (wait != X11Connection::Wait::Done) {
            fallBack(waitName(wait));
            return false;
        }
        reason_ = QStringLiteral("the server refused the memory file (X error %1)").arg(error->error_code);
        return false;
    }
    image = Shared{segment, pixels, bytes, false, 0, false};
    return true;
}

bool X11Image::makeSegment(Shared &image, std::size_t bytes)
{
    const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (id == -1) {
        reason_ = QStringLiteral("shmget of %1 bytes: %2").arg(bytes).arg(systemError());
        return false;
    }
    void *pixels = shmat(id, nullptr, 0);
    // Marked for removal at once, before the server is asked to attach it
    // (Linux lets a marked segment be attached): the kernel frees it when
    // the last of us lets go, however the program ends.
    shmctl(id, IPC_RMID, nullptr);
    if (pixels == reinterpret_cast<void *>(-1)) {
        reason_ = QStringLiteral("shmat: %1").arg(systemError());
        return false;
    }
    xcb_connection_t *c = connection_.get();
    const std::uint32_t segment = xcb_generate_id(c);
    XcbReply<xcb_generic_error_t> error;
    const X11Connection::Wait wait = connection_.check(xcb_shm_attach_checked(c, segment, std::uint32_t(id), 1), &error);
    if (wait != X11Connection::Wait::Done || error) {
        shmdt(pixels);
        if (wait != X11Connection::Wait::Done) {
            fallBack(waitName(wait));
            return false;
        }
        // As over a network, where the server's memory is not ours.
        reason_ = QStringLiteral("the server cannot attach our segment (X error %1)").arg(error->error_code);
        return false;
    }
    image = Shared{segment, pixels, bytes, false, 0, true};
    return true;
}

void X11Image::drop(Shared &image)
{
    if (image.pixels == nullptr)
        return;
    if (!connection_.broken())
        xcb_shm_detach(connection_.get(), image.segment);
    if (image.systemV)
        shmdt(image.pixels);
    else
        munmap(image.pixels, image.bytes);
    image = Shared();
}

void X11Image::fallBack(const QString &reason)
{
    const bool wasShared = path_ != Path::PlainPuts;
    reason_ = reason;
    for (Shared &image : images_)
        drop(image);
    if (wasShared && chosen_)
        fellBack_ = true;
    path_ = Path::PlainPuts;
    notePresentation(user_, QStringLiteral("%1, because %2").arg(QString::fromLatin1(pathName(path_)), reason));
}

X11Connection::Wait X11Image::settle()
{
    return connection_.awaitEvents(
        [this] { return !images_[0].reading && !images_[1].reading; },
        [this](const xcb_generic_event_t &event) { handle(event); });
}

X11Image::Shared *X11Image::writable(std::size_t bytes, SteadyTime sinceLastFrame)
{
    // Too small, or far larger than needed after a shrink: made again.
    const auto fits = [bytes](const Shared &image) {
        return image.pixels != nullptr && image.bytes >= bytes && image.bytes / 4 <= bytes;
    };
    Shared &first = images_[current_];
    Shared &second = images_[1 - current_];
    const auto handler = [this](const xcb_generic_event_t &event) { handle(event); };
    // A repaint soon after a frame waits for the server, as a rule not at
    // all. A frame at a slot of its own that finds the server still reading
    // the last one has found the server a slot behind: waiting would only
    // make the frame later.
    if (first.reading && sinceLastFrame < kSoonAfter) {
        const X11Connection::Wait wait = connection_.awaitEvents([&first] { return !first.reading; }, handler);
        if (wait != X11Connection::Wait::Done) {
            failure_ = waitName(wait);
            return nullptr;
        }
    }
    if (first.reading) {
        if (second.reading) {
            // Both are being read: the older one, put first, is read first.
            const X11Connection::Wait wait = connection_.awaitEvents([&second] { return !second.reading; }, handler);
            if (wait != X11Connection::Wait::Done) {
                failure_ = waitName(wait);
                return nullptr;
            }
        }
        if (!secondAnnounced_) {
            secondAnnounced_ = true;
            notePresentation(user_, QStringLiteral("a frame found the server still reading the last a slot later: "
                                       "a second image for such frames"));
        }
        current_ = 1 - current_;
        if (!fits(second)) {
            drop(second);
            if (!makeShared(second, bytes))
                return nullptr;
        }
        return &second;
    }
    if (!fits(first)) {
        drop(first);
        if (!makeShared(first, bytes))
            return nullptr;
    }
    return &first;
}

bool X11Image::put(PlaneCanvas &canvas, const QRegion &device)
{
    if (!chosen_)
        choosePath(canvas.deviceSize());
    if (device.isEmpty())
        return true;
    const SteadyTime start = now();
    const SteadyTime sinceLastFrame = start - lastStart_;
    lastStart_ = start;
    if (path_ != Path::PlainPuts) {
        const QSize size = canvas.deviceSize();
        Shared *image = writable(std::size_t(size.width()) * std::size_t(size.height()) * 4, sinceLastFrame);
        if (image != nullptr) {
            size_ = size;
            putShared(*image, canvas, device);
            countFrame();
            return true;
        }
        // A wait that did not end well leaves the shared path as it is;
        // a shared image that could not be made was a fallback.
        if (path_ != Path::PlainPuts)
            return false;
    }
    if (!putPlain(canvas, device))
        return false;
    countFrame();
    if (connection_.broken())
        failure_ = waitName(X11Connection::Wait::Broken);
    return !connection_.broken();
}

void X11Image::putShared(Shared &image, PlaneCanvas &canvas, const QRegion &device)
{
    canvas.show(device, static_cast<QRgb *>(image.pixels), size_.width());
    xcb_connection_t *c = connection_.get();
    for (const QRect *rect = device.begin(); rect != device.end(); ++rect) {
        // Only the last put asks for the note that the image was read.
        const std::uint8_t note = rect + 1 == device.end() ? 1 : 0;
        image.lastPut = xcb_shm_put_image(c, window_, gc_, std::uint16_t(size_.width()), std::uint16_t(size_.height()),
                          std::uint16_t(rect->x()), std::uint16_t(rect->y()), std::uint16_t(rect->width()),
                          std::uint16_t(rect->height()), std::int16_t(rect->x()), std::int16_t(rect->y()), depth_,
                          XCB_IMAGE_FORMAT_Z_PIXMAP, note, image.segment, 0)
                            .sequence;
    }
    image.reading = true;
    xcb_flush(c);
}

bool X11Image::putPlain(PlaneCanvas &canvas, const QRegion &device)
{
    xcb_connection_t *c = connection_.get();
    for (const QRect &area : device) {
        const std::size_t rowBytes = std::size_t(area.width()) * 4;
        const int stripRows = std::max(1, static_cast<int>(stripBytes_ / rowBytes));
        for (int top = area.top(); top <= area.bottom(); top += stripRows) {
            const int rows = std::min(stripRows, area.bottom() + 1 - top);
            // The put writes what xcb holds besides.
            if (const X11Connection::Wait wait = connection_.awaitWritable(); wait != X11Connection::Wait::Done) {
                failure_ = waitName(wait);
                return false;
            }
            strip_.resize(std::size_t(area.width()) * std::size_t(rows));
            canvas.show(QRegion(area.left(), top, area.width(), rows), strip_.data(), area.width(),
                        QPoint(-area.left(), -top));
            xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window_, gc_, std::uint16_t(area.width()),
                          std::uint16_t(rows), std::int16_t(area.left()), std::int16_t(top), 0, depth_,
                          std::uint32_t(rowBytes * std::size_t(rows)),
                          reinterpret_cast<const std::uint8_t *>(strip_.data()));
        }
    }
    xcb_flush(c);
    return true;
}

bool X11Image::handle(const xcb_generic_event_t &event)
{
    const std::uint8_t type = event.response_type & 0x7F;
    if (type == 0) {
        const auto &error = reinterpret_cast<const xcb_generic_error_t &>(event);
        for (Shared &image : images_) {
            // A put that failed sends no note: the image is free again.
            if (image.pixels != nullptr && image.reading && image.lastPut == error.full_sequence) {
                image.reading = false;
            }
        }
        if (error.major_code != shmOpcode_ || shmOpcode_ == 0)
            return false;
        if (error.error_code == XCB_DRAWABLE || error.error_code == XCB_WINDOW)
            return false;
        fallBack(QStringLiteral("the server refused a shared put (X error %1)").arg(error.error_code));
        return true;
    }
    if (completionEvent_ == 0 || type != completionEvent_)
        return false;
    const auto &completion = reinterpret_cast<const xcb_shm_completion_event_t &>(event);
    for (Shared &image : images_) {
        if (image.pixels != nullptr && image.segment == completion.shmseg)
            image.reading = false;
    }
    return true;
}

void X11Image::countFrame()
{
    lastPut_ = now();
    if (const std::optional<FrameCount::Second> second = frames_.framePut(lastPut_))
        notePresentation(user_, QStringLiteral("frames put in the last second: %1, slots missed: %2")
                        .arg(second->framesPut)
                        .arg(second->slotsMissed));
}

} // namespace dedurovaz
