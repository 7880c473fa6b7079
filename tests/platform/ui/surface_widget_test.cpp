/*
 * Checks a widget that keeps its picture in an image, by counting pixels of exact colours in that
 * image after printing, clearing, drawing and resizing. The fixture shows a 400 by 200 surface in
 * its own back and fore colours, and each test starts from that state. The last test grabs the
 * widget instead, to see that what the canvas drew is also what gets painted.
 */
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

#include "platform/ui/surface_widget.h"
#include "tests/support/pixel_count.h"

namespace dedurovaz {
namespace {

const QColor kBack(64, 0, 64);
const QColor kFore(255, 255, 192);

class SurfaceWidgetTest : public ::testing::Test {
protected:
    SurfaceWidgetTest()
    {
        QFont font("Sans Serif", 12, QFont::Bold);
        surface.setFont(font);
        surface.setBackColor(kBack);
        surface.setForeColor(kFore);
        surface.resize(400, 200);
        surface.show();
        // ASSERT_TRUE returns from its function and so cannot stand in a constructor; a failure
        // here is recorded and the test body still runs.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&surface));
    }

    SurfaceWidget surface;
};

TEST_F(SurfaceWidgetTest, FollowsTheWidgetSizeInTheBackColour)
{
    EXPECT_EQ(surface.canvas().scaleWidth(), 400);
    EXPECT_EQ(surface.canvas().scaleHeight(), 200);
    EXPECT_EQ(pixelsOf(surface.image(), surface.rect(), kBack), 400 * 200);
}

TEST_F(SurfaceWidgetTest, PrintWritesLinesDownwardsAndClsStartsAgain)
{
    surface.print("Make moving");
    const int lineHeight = surface.textPosition().y();
    EXPECT_GT(lineHeight, 10);
    EXPECT_EQ(surface.textPosition().x(), 0);
    EXPECT_GT(pixelsOf(surface.image(), QRect(0, 0, 200, lineHeight), kFore), 20);
    EXPECT_EQ(pixelsOf(surface.image(), QRect(0, lineHeight, 400, 200), kFore), 0);

    surface.print("second line");
    EXPECT_EQ(surface.textPosition().y(), 2 * lineHeight);
    EXPECT_GT(pixelsOf(surface.image(), QRect(0, lineHeight, 200, lineHeight), kFore), 20);

    surface.cls();
    EXPECT_EQ(surface.textPosition(), QPoint(0, 0));
    EXPECT_EQ(pixelsOf(surface.image(), surface.rect(), kBack), 400 * 200);
}

TEST_F(SurfaceWidgetTest, ResizeKeepsThePicture)
{
    surface.canvas().line(10, 10, 100, 10, rgb(200, 100, 50));
    const QColor drawn(200, 100, 50);
    surface.resize(150, 120);
    EXPECT_EQ(surface.canvas().scaleWidth(), 150);
    // The line runs from x 10 to x 100 with both ends drawn, one pixel thick: 100 - 10 + 1 = 91.
    EXPECT_EQ(pixelsOf(surface.image(), QRect(0, 0, 150, 120), drawn), 91);
    surface.resize(500, 300);
    EXPECT_EQ(pixelsOf(surface.image(), QRect(0, 0, 500, 300), drawn), 91);
    // Growing from 150 by 120 to 500 by 300 adds a strip on the right and one below; both must
    // come up in the back colour.
    EXPECT_EQ(pixelsOf(surface.image(), QRect(150, 0, 350, 300), kBack), 350 * 300);
    EXPECT_EQ(pixelsOf(surface.image(), QRect(0, 120, 150, 180), kBack), 150 * 180);
}

TEST_F(SurfaceWidgetTest, PaintingShowsTheImage)
{
    surface.canvas().line(0, 50, 399, 50, rgb(10, 200, 30));
    surface.present(QRegion(0, 40, 400, 20));
    const QImage shown = surface.grab().toImage();
    EXPECT_EQ(shown.pixelColor(200, 50), QColor(10, 200, 30));
    // Row 60 lies just outside the presented rows 40 to 59, and nothing was drawn there.
    EXPECT_EQ(shown.pixelColor(200, 60), kBack);
}

} // namespace
} // namespace dedurovaz
