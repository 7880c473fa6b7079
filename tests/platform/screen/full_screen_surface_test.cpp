#include "platform/screen/full_screen_surface.h"

#include <functional>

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
    EXPECT_EQ(surface.size(), surface.screen()->size());
    EXPECT_EQ(surface.canvas().scaleWidth(), surface.width());
    EXPECT_EQ(surface.canvas().scaleHeight(), surface.height());
    EXPECT_EQ(surface.cursor().shape(), Qt::BlankCursor);
    EXPECT_EQ(surface.canvas().backColor(), rgb(64, 0, 64));
    EXPECT_FALSE(surface.closed());
}

TEST(FullScreenSurface, AKeyOrAClickEndsItAMoveDoesNot)
{
    struct Case {
        const char *name;
        std::function<void(FullScreenSurface &)> act;
        bool closes;
    };
    const Case cases[] = {
        {"a key", [](FullScreenSurface &s) { QTest::keyClick(&s, Qt::Key_Space); }, true},
        {"a modifier alone", [](FullScreenSurface &s) { QTest::keyClick(&s, Qt::Key_Shift); }, true},
        {"a click", [](FullScreenSurface &s) { QTest::mouseClick(&s, Qt::LeftButton, {}, QPoint(40, 30)); }, true},
        {"a right click", [](FullScreenSurface &s) { QTest::mouseClick(&s, Qt::RightButton, {}, QPoint(9, 9)); },
         true},
        {"the mouse moved", [](FullScreenSurface &s) { QTest::mouseMove(&s, QPoint(100, 80)); }, false},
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
