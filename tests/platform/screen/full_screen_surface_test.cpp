/*
 * Shows a full-screen surface and checks what it covers and which input ends it. It must fill its
 * screen with a blank cursor, then report closed() after a key, a click, a close or enough pointer
 * travel, but not after the pointer's first position or a tremble. A table pairs actions with the
 * expected result, and each row gets a fresh surface, so no earlier position carries over.
 */
#include "platform/screen/full_screen_surface.h"

#include <functional>
#include <initializer_list>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include "platform/runtime/canvas.h"

namespace dedurovaz {
namespace {

TEST(FullScreenSurface, CoversTheScreenWithoutAPointer)
{
    FullScreenSurface surface(QColor(64, 0, 64));
    surface.showOnScreen();
    EXPECT_TRUE(surface.isFullScreen());
    // Qt's size() includes the space of panels and docks, which availableSize() leaves out, so
    // those must be covered too.
    EXPECT_EQ(surface.size(), surface.screen()->size());
    EXPECT_EQ(surface.canvas().scaleWidth(), surface.width());
    EXPECT_EQ(surface.canvas().scaleHeight(), surface.height());
    EXPECT_EQ(surface.cursor().shape(), Qt::BlankCursor);
    EXPECT_EQ(surface.canvas().backColor(), rgb(64, 0, 64));
    EXPECT_FALSE(surface.closed());
}

// Pointer motion without a button. Sent straight to the surface: the
// test's pointer is shared from case to case, and a move to where it already
// is would not reach the surface at all.
void moves(FullScreenSurface &surface, std::initializer_list<QPoint> points)
{
    for (const QPoint &point : points) {
        QMouseEvent move(QEvent::MouseMove, QPointF(point), surface.mapToGlobal(QPointF(point)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        // sendEvent returns after delivery, so the event can live on the stack and the points
        // arrive in order.
        QCoreApplication::sendEvent(&surface, &move);
    }
}

TEST(FullScreenSurface, AKeyAClickOrAMoveEndsItTheEntryAndATrembleDoNot)
{
    struct Case {
        const char *name;
        std::function<void(FullScreenSurface &)> act;
        bool closes;
    };
    // Travel counts from the entry on each axis: from (100, 80), 4 pixels is slack and 5 closes.
    // Creeping steps only 3 at a time, yet 106 is 6 from the entry.
    const Case cases[] = {
        {"a key", [](FullScreenSurface &s) { QTest::keyClick(&s, Qt::Key_Space); }, true},
        {"a modifier alone", [](FullScreenSurface &s) { QTest::keyClick(&s, Qt::Key_Shift); }, true},
        {"a click", [](FullScreenSurface &s) { QTest::mouseClick(&s, Qt::LeftButton, {}, QPoint(40, 30)); }, true},
        {"a right click", [](FullScreenSurface &s) { QTest::mouseClick(&s, Qt::RightButton, {}, QPoint(9, 9)); },
         true},
        // The first position seen is the pointer's entry, whatever it is.
        {"the pointer seen once", [](FullScreenSurface &s) { moves(s, {{100, 80}}); }, false},
        {"the pointer seen through the window system", [](FullScreenSurface &s) { QTest::mouseMove(&s, {9, 9}); },
         false},
        {"a tremble within the slack", [](FullScreenSurface &s) { moves(s, {{100, 80}, {104, 76}, {96, 84}}); },
         false},
        {"a move of a few pixels across", [](FullScreenSurface &s) { moves(s, {{100, 80}, {105, 80}}); }, true},
        {"a move of a few pixels down", [](FullScreenSurface &s) { moves(s, {{100, 80}, {100, 75}}); }, true},
        {"creeping away by trembles", [](FullScreenSurface &s) { moves(s, {{100, 80}, {103, 80}, {106, 80}}); },
         true},
        {"the window closed", [](FullScreenSurface &s) { s.close(); }, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FullScreenSurface surface(QColor(64, 0, 64));
        surface.showOnScreen();
        c.act(surface);
        EXPECT_EQ(surface.closed(), c.closes);
    }
}

} // namespace
} // namespace dedurovaz
