// Runs under a real X server (tests/support/under_xvfb.sh starts one):
// the image helper's handling of the errors the server answers to its own
// requests, found by their sequence numbers and opcodes, not their
// resource.
#include "platform/screen/x11/x11_image.h"

#include <QSize>

#include <gtest/gtest.h>

#include "platform/draw/plane_canvas.h"

namespace dedurovaz {
namespace {

using Wait = X11Connection::Wait;

struct Outcome {
    X11Image::Path path;
    bool fellBack = false;
    int errorsLeftToOwner = 0;
};

// Puts a small canvas twice into a new window of the screen's depth,
// through an image told the given depth, and handles what the server
// answers.
Outcome putTwice(std::uint8_t depth)
{
    X11Connection::Opening opening = X11Connection::open();
    EXPECT_TRUE(opening.connection) << opening.reason.toStdString();
    if (!opening.connection)
        return {};
    X11Connection &connection = *opening.connection;
    xcb_connection_t *c = connection.get();
    const xcb_window_t window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, connection.screen()->root, 0, 0, 64, 48, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_map_window(c, window);
    PlaneCanvas canvas(QSize(64, 48), rgb(64, 0, 64), 1.0);
    Outcome outcome;
    {
        X11Image image(connection, window, depth, QStringLiteral("test"));
        const auto handle = [&](const xcb_generic_event_t &event) {
            if (!image.handle(event) && (event.response_type & 0x7F) == 0)
                ++outcome.errorsLeftToOwner;
        };
        for (int frame = 0; frame < 2; ++frame) {
            EXPECT_TRUE(image.put(canvas, QRect(0, 0, 64, 48)));
            outcome.fellBack = outcome.fellBack || image.fellBack();
            image.clearFellBack();
            // Every answer to the puts has come once the server answers a
            // later request.
            Wait wait = Wait::Done;
            connection.reply<xcb_get_input_focus_reply_t>(xcb_get_input_focus(c), &wait);
            EXPECT_EQ(wait, Wait::Done);
            EXPECT_TRUE(connection.takeEvents(handle));
        }
        outcome.path = image.path();
        EXPECT_EQ(image.settle(), Wait::Done);
    }
    return outcome;
}

TEST(X11ImageTest, ErrorsOfItsOwnPutsAreFoundBySequence)
{
    const std::uint8_t depth = [] {
        X11Connection::Opening opening = X11Connection::open();
        return opening.connection ? opening.connection->screen()->root_depth : std::uint8_t(24);
    }();
    struct Case {
        const char *name;
        std::uint8_t depth;
        X11Image::Path path;
        bool fellBack;
        int errorsLeftToOwner;
    };
    const Case cases[] = {
        // The server offers MIT-SHM 1.2 on the local socket.
        {"the window's own depth", depth, X11Image::Path::SharedDescriptor, false, 0},
        // BadMatch to the shared put, which is the image's: plain puts from
        // then on, whose BadMatch is left to the window's owner.
        {"a depth the window does not have", std::uint8_t(depth == 24 ? 32 : 24), X11Image::Path::PlainPuts, true,
         1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = putTwice(c.depth);
        EXPECT_EQ(outcome.path, c.path);
        EXPECT_EQ(outcome.fellBack, c.fellBack);
        EXPECT_EQ(outcome.errorsLeftToOwner, c.errorsLeftToOwner);
    }
}

} // namespace
} // namespace dedurovaz
