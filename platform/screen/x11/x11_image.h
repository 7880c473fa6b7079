#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <QRegion>
#include <QSize>
#include <QString>

#include "platform/screen/frame_count.h"
#include "platform/screen/x11/x11_connection.h"

namespace dedurovaz {

class PlaneCanvas;

// Puts a canvas's pixels into one X11 window, over a connection of the
// program's own. Where the server offers the MIT-SHM extension and can
// reach the program's memory, the pixels go through an image in shared
// memory: a memory file handed to the server (MIT-SHM 1.2 on a local
// socket), so no System V segment exists at all, or else a System V
// segment marked for removal before the server is asked to attach it, so
// that the kernel frees it whenever the program ends, SIGKILL included.
// Elsewhere the pixels go in plain put requests, in strips under the
// server's request limit. Each choice and each fallback is one line, with
// its reason, in the presentation log.
//
// A shared image is never written while the server may still be reading
// it: each frame's last put asks the server to say when it has read the
// image. A frame that comes at a slot of its own (half a slot of the frame
// rate or more after the last one began) and finds the server still reading
// the last (the server has missed the slot) composes into a second image,
// made then, and waits only when both are being read; frames whose last
// image the server has read use the one image throughout, and a frame that
// comes sooner (a repaint) waits, as a rule not at all, for the server to
// finish reading it.
//
// The owner reads the connection's events and hands each one to handle()
// first.
class X11Image {
public:
    enum class Path { SharedDescriptor, SharedSegment, PlainPuts };

    // For the given window, whose depth takes 32-bit RGB pixels; the log
    // names it by its user ("the window's surface").
    X11Image(X11Connection &connection, std::uint32_t window, std::uint8_t depth, QString user);
    ~X11Image();
    X11Image(const X11Image &) = delete;
    X11Image &operator=(const X11Image &) = delete;

    // Chooses the path with a first image of the given size; plain puts
    // where shared memory cannot work, and reason() says why.
    void choosePath(QSize size);
    Path path() const { return path_; }
    const QString &reason() const { return reason_; }
    static const char *pathName(Path path);

    // Puts the given device pixels of the canvas's image in the same place
    // of the window. False when the server could not be waited for: the
    // connection broke, it stopped answering, or a termination signal came;
    // failure() says which.
    bool put(PlaneCanvas &canvas, const QRegion &device);
    const QString &failure() const { return failure_; }
    // Waits until the server has read every image put.
    X11Connection::Wait settle();
    // True for an event or an error about the image's own requests, which
    // it has handled. An error of a shared put, found by its sequence
    // number, turns to plain puts (then the owner must put everything
    // again), but for one that says the window has gone, which is left to
    // the owner.
    bool handle(const xcb_generic_event_t &event);
    bool fellBack() const { return fellBack_; }
    void clearFellBack() { fellBack_ = false; }

private:
    struct Shared {
        std::uint32_t segment = 0;
        void *pixels = nullptr;
        std::size_t bytes = 0;
        // Put, and the server has not yet said that it read it.
        bool reading = false;
        // The sequence number of the put that asked for that note.
        std::uint32_t lastPut = 0;
        // A System V segment, rather than a memory file.
        bool systemV = false;
    };

    bool makeShared(Shared &image, std::size_t bytes);
    bool makeFromDescriptor(Shared &image, std::size_t bytes);
    bool makeSegment(Shared &image, std::size_t bytes);
    void drop(Shared &image);
    void fallBack(const QString &reason);
    Shared *writable(std::size_t bytes, SteadyTime sinceLastFrame);
    void putShared(Shared &image, PlaneCanvas &canvas, const QRegion &device);
    bool putPlain(PlaneCanvas &canvas, const QRegion &device);
    void countFrame();

    X11Connection &connection_;
    std::uint32_t window_;
    std::uint8_t depth_;
    QString user_;
    std::uint32_t gc_ = 0;
    Path path_ = Path::PlainPuts;
    bool chosen_ = false;
    QString reason_;
    QString failure_;
    std::uint8_t shmOpcode_ = 0;
    std::uint8_t completionEvent_ = 0;
    bool descriptors_ = false;
    bool fellBack_ = false;
    bool secondAnnounced_ = false;
    // The image in use, and the one for a frame that finds it still read.
    std::array<Shared, 2> images_;
    std::size_t current_ = 0;
    QSize size_;
    // Plain puts: bytes in one request at most, and the strip composed.
    std::size_t stripBytes_ = 0;
    std::vector<std::uint32_t> strip_;
    FrameCount frames_;
    SteadyTime lastPut_{};
    // When the last put began.
    SteadyTime lastStart_{};
};

} // namespace dedurovaz
