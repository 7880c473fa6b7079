#pragma once

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>

#include <QString>

#include <xcb/xcb.h>

namespace dedurovaz {

// A reply, an event or an error from xcb, freed with it.
struct XcbFree {
    void operator()(void *pointer) const { std::free(pointer); }
};
template <typename Reply>
using XcbReply = std::unique_ptr<Reply, XcbFree>;

// A connection of the program's own to the X server and screen that Qt
// opened (which -display may have chosen over $DISPLAY), for drawing into
// X11 windows past Qt: every request on it is ours, so every event and
// error on it is ours to handle. Every wait for the server on it is
// bounded: it ends when the answer comes, when a termination signal has
// been noted, when the connection breaks, or after kAnswerLimit, so a
// stopped or wedged server never holds the program.
class X11Connection {
public:
    // How long the server may take to answer one request.
    static constexpr int kAnswerLimitMilliseconds = 5000;

    enum class Wait { Done, Interrupted, TimedOut, Broken };

    struct Opening {
        std::unique_ptr<X11Connection> connection; // null when it could not be opened
        QString reason;                             // then why
    };
    // Needs Qt's xcb platform.
    static Opening open();
    ~X11Connection();
    X11Connection(const X11Connection &) = delete;
    X11Connection &operator=(const X11Connection &) = delete;

    xcb_connection_t *get() const { return connection_; }
    // The display's name as Qt opened it (":1.1", "host:0").
    const QString &displayName() const { return displayName_; }
    // The screen that the display's name chose.
    const xcb_screen_t *screen() const { return screen_; }
    bool broken() const { return xcb_connection_has_error(connection_) != 0; }
    // Whether requests may carry file descriptors (a local socket).
    bool passesDescriptors() const;
    int descriptor() const { return xcb_get_file_descriptor(connection_); }

    // The answer to the request with the given cookie, or null (with the
    // error in *error, when the server sent one) and why in *wait.
    template <typename Reply, typename Cookie>
    XcbReply<Reply> reply(Cookie cookie, Wait *wait, XcbReply<xcb_generic_error_t> *error = nullptr)
    {
        void *answer = nullptr;
        xcb_generic_error_t *refusal = nullptr;
        *wait = awaitReply(cookie.sequence, &answer, &refusal);
        if (error != nullptr)
            error->reset(refusal);
        else
            std::free(refusal);
        return XcbReply<Reply>(static_cast<Reply *>(answer));
    }
    // Whether the server carried out a checked request without an error:
    // Done then, with the error (if any) in *error.
    Wait check(xcb_void_cookie_t cookie, XcbReply<xcb_generic_error_t> *error);
    // Handles the events that have come and those that come, with handle,
    // until done() is true.
    Wait awaitEvents(const std::function<bool()> &done,
                     const std::function<void(const xcb_generic_event_t &)> &handle);
    // Waits until a request of a plain put's size can be written without
    // blocking: a stopped server stops reading, and xcb would then wait
    // without end inside its write.
    Wait awaitWritable();
    // Handles the events that have come; false once the connection is broken.
    bool takeEvents(const std::function<void(const xcb_generic_event_t &)> &handle);

private:
    X11Connection(xcb_connection_t *connection, const xcb_screen_t *screen, QString displayName);
    Wait awaitReply(unsigned sequence, void **answer, xcb_generic_error_t **error);
    // Waits for the connection to become readable (or writable), up to the
    // deadline.
    Wait awaitReady(std::int64_t deadlineMilliseconds, bool writable = false);

    xcb_connection_t *connection_;
    const xcb_screen_t *screen_;
    QString displayName_;
};

} // namespace dedurovaz
