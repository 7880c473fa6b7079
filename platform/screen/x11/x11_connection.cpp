/*
 * Opens a second xcb connection to the display Qt is using and gives its users waits with a time
 * limit. Each wait sets one deadline, then alternates between testing whether what it wants has
 * come and sleeping in awaitReady, which polls the socket together with the termination pipe. A
 * reply, a checked request and a run of events differ only in that test. Unchecked requests'
 * errors arrive among the events, with a response type of 0, so event handlers must expect them.
 */
#include "platform/screen/x11/x11_connection.h"

#include <cerrno>
#include <chrono>

#include <poll.h>
#include <sys/socket.h>

#include <xcb/xcbext.h>

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include "platform/runtime/termination_signals.h"

// Last: Xlib's macros would clash with names above.
#include <X11/Xlib.h>

namespace dedurovaz {

namespace {

// The steady clock keeps deadlines right when the system's time of day is set.
std::int64_t nowMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

X11Connection::Opening X11Connection::open()
{
    auto *x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 == nullptr || x11->display() == nullptr)
        return {nullptr, QStringLiteral("Qt's platform is not X11")};
    const QString name = QString::fromLocal8Bit(XDisplayString(x11->display()));
    int screenNumber = 0;
    xcb_connection_t *connection = xcb_connect(name.toLocal8Bit().constData(), &screenNumber);
    // xcb_connect returns an object even on failure, and that too has to be released with
    // xcb_disconnect.
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return {nullptr, QStringLiteral("cannot connect to the display %1 once more").arg(name)};
    }
    // The screen found here lies in the setup data that the connection owns, so it is valid only
    // until xcb_disconnect.
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int index = 0; screens.rem > 0; ++index, xcb_screen_next(&screens)) {
        if (index == screenNumber)
            return {std::unique_ptr<X11Connection>(new X11Connection(connection, screens.data, name)), {}};
    }
    xcb_disconnect(connection);
    return {nullptr, QStringLiteral("the display %1 has no screen %2").arg(name).arg(screenNumber)};
}

X11Connection::X11Connection(xcb_connection_t *connection, const xcb_screen_t *screen, QString displayName)
    : connection_(connection), screen_(screen), displayName_(std::move(displayName))
{
}

// The server frees whatever is left of ours with the connection.
X11Connection::~X11Connection() { xcb_disconnect(connection_); }

bool X11Connection::passesDescriptors() const
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (getsockname(descriptor(), reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return false;
    return address.ss_family == AF_UNIX;
}

// Done means only that it is worth looking again: the poll may have ended by data, a signal, its
// time limit or EINTR. Callers therefore loop, and the next call sorts out which it was. With 5000
// ms allowed and a wake-up after 1200, the next poll gets 3800.
X11Connection::Wait X11Connection::awaitReady(std::int64_t deadline, bool writable)
{
    if (broken())
        return Wait::Broken;
    if (TerminationSignals::requested())
        return Wait::Interrupted;
    const std::int64_t left = deadline - nowMilliseconds();
    if (left <= 0)
        return Wait::TimedOut;
    // The signals' pipe wakes the wait too; it is left for its owner to read.
    pollfd descriptors[] = {{descriptor(), short(writable ? POLLOUT : POLLIN), 0}, {TerminationSignals::wakeUpDescriptor(), POLLIN, 0}};
    if (poll(descriptors, 2, int(left)) < 0 && errno != EINTR)
        return Wait::Broken;
    return Wait::Done;
}

X11Connection::Wait X11Connection::awaitWritable()
{
    const std::int64_t deadline = nowMilliseconds() + kAnswerLimitMilliseconds;
    for (;;) {
        // Asked without waiting first, so a socket with room costs one poll and succeeds even when
        // a termination signal is noted.
        pollfd writable = {descriptor(), POLLOUT, 0};
        if (poll(&writable, 1, 0) > 0 && (writable.revents & POLLOUT) != 0)
            return broken() ? Wait::Broken : Wait::Done;
        if (const Wait wait = awaitReady(deadline, true); wait != Wait::Done)
            return wait;
    }
}

X11Connection::Wait X11Connection::awaitReply(unsigned sequence, void **answer, xcb_generic_error_t **error)
{
    // A request still in xcb's buffer would never be answered, and the wait would run to its
    // deadline.
    xcb_flush(connection_);
    const std::int64_t deadline = nowMilliseconds() + kAnswerLimitMilliseconds;
    for (;;) {
        // It reads what the server sent, when no other thread is reading.
        if (xcb_poll_for_reply(connection_, sequence, answer, error) != 0)
            return broken() ? Wait::Broken : Wait::Done;
        if (const Wait wait = awaitReady(deadline); wait != Wait::Done)
            return wait;
    }
}

X11Connection::Wait X11Connection::check(xcb_void_cookie_t cookie, XcbReply<xcb_generic_error_t> *error)
{
    // A later request's answer means the server has carried this one out:
    // then the check answers at once, from what has come.
    Wait wait = Wait::Done;
    reply<xcb_get_input_focus_reply_t>(xcb_get_input_focus(connection_), &wait);
    if (wait != Wait::Done)
        return wait;
    // Null here means success; a refusal still returns Done, so callers must look at both.
    error->reset(xcb_request_check(connection_, cookie));
    return broken() ? Wait::Broken : Wait::Done;
}

bool X11Connection::takeEvents(const std::function<void(const xcb_generic_event_t &)> &handle)
{
    // Null means an empty queue or a broken connection, hence the test after the loop.
    while (const XcbReply<xcb_generic_event_t> event{xcb_poll_for_event(connection_)})
        handle(*event);
    return !broken();
}

X11Connection::Wait X11Connection::awaitEvents(const std::function<bool()> &done,
                                               const std::function<void(const xcb_generic_event_t &)> &handle)
{
    xcb_flush(connection_);
    const std::int64_t deadline = nowMilliseconds() + kAnswerLimitMilliseconds;
    for (;;) {
        // The queue is emptied before sleeping, since events xcb has already read no longer make
        // the socket readable. Asking done() before each event leaves later ones queued for the
        // next caller.
        while (!done()) {
            const XcbReply<xcb_generic_event_t> event{xcb_poll_for_event(connection_)};
            if (!event)
                break;
            handle(*event);
        }
        if (done())
            return Wait::Done;
        if (const Wait wait = awaitReady(deadline); wait != Wait::Done)
            return wait;
    }
}

} // namespace dedurovaz
