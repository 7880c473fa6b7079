#include <cmath>
#include <memory>

#include <QBackingStore>
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

#include "platform/screen/surface_widget.h"
#include "tests/support/pixel_count.h"

// These tests run at the screen's ratio of device to logical pixels: once at
// 1, and once more with QT_SCALE_FACTOR=2, as on a HiDPI screen.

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
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&surface));
    }

    // Device pixels to a logical one; whole at the ratios tested.
    int ratio() const { return int(std::lround(surface.devicePixelRatioF())); }
    QRect device(const QRect &logical) const
    {
        return QRect(logical.topLeft() * ratio(), logical.size() * ratio());
    }

    SurfaceWidget surface;
};

TEST_F(SurfaceWidgetTest, FollowsTheWidgetSizeInTheBackColour)
{
    EXPECT_EQ(surface.canvas().scaleWidth(), 400);
    EXPECT_EQ(surface.canvas().scaleHeight(), 200);
    EXPECT_EQ(pixelsOf(surface.image(), surface.image().rect(), kBack), 400 * 200 * ratio() * ratio());
}

TEST_F(SurfaceWidgetTest, HoldsDevicePixelsAtTheScreensRatio)
{
    EXPECT_EQ(surface.image().size(), QSize(400, 200) * ratio());
    EXPECT_EQ(surface.image().devicePixelRatio(), surface.devicePixelRatioF());
    surface.canvas().line(10, 10, 100, 10, rgb(200, 100, 50));
    // A logical pixel is ratio x ratio device pixels of a horizontal line.
    EXPECT_EQ(pixelsOf(surface.image(), surface.image().rect(), QColor(200, 100, 50)), 91 * ratio() * ratio());
}

TEST_F(SurfaceWidgetTest, PrintWritesLinesDownwardsAndClsStartsAgain)
{
    surface.print("Make moving");
    const int lineHeight = surface.textPosition().y();
    EXPECT_GT(lineHeight, 10);
    EXPECT_EQ(surface.textPosition().x(), 0);
    EXPECT_GT(pixelsOf(surface.image(), device(QRect(0, 0, 200, lineHeight)), kFore), 20);
    EXPECT_EQ(pixelsOf(surface.image(), device(QRect(0, lineHeight, 400, 200)), kFore), 0);

    surface.print("second line");
    EXPECT_EQ(surface.textPosition().y(), 2 * lineHeight);
    EXPECT_GT(pixelsOf(surface.image(), device(QRect(0, lineHeight, 200, lineHeight)), kFore), 20);

    surface.cls();
    EXPECT_EQ(surface.textPosition(), QPoint(0, 0));
    EXPECT_EQ(pixelsOf(surface.image(), surface.image().rect(), kBack), 400 * 200 * ratio() * ratio());
}

// On a HiDPI screen text is drawn at device resolution: its edges fall on
// device pixels, not only on whole blocks of them.
TEST_F(SurfaceWidgetTest, PrintsAtDeviceResolution)
{
    if (ratio() < 2)
        GTEST_SKIP() << "needs a screen of ratio 2 or more";
    surface.print("Make moving, rotating, dilating/shrinking regular polygons");
    const QImage &image = surface.image();
    const int r = ratio();
    int splitBlocks = 0;
    for (int y = 0; y + r <= image.height(); y += r)
        for (int x = 0; x + r <= image.width(); x += r)
            for (int dy = 0; dy < r; ++dy)
                for (int dx = 0; dx < r; ++dx)
                    if (image.pixel(x + dx, y + dy) != image.pixel(x, y)) {
                        ++splitBlocks;
                        dy = dx = r; // this block is counted
                    }
    EXPECT_GT(splitBlocks, 100);
}

TEST_F(SurfaceWidgetTest, ResizeKeepsThePicture)
{
    surface.canvas().line(10, 10, 100, 10, rgb(200, 100, 50));
    const QColor drawn(200, 100, 50);
    const int area = ratio() * ratio();
    surface.resize(150, 120);
    EXPECT_EQ(surface.canvas().scaleWidth(), 150);
    EXPECT_EQ(pixelsOf(surface.image(), device(QRect(0, 0, 150, 120)), drawn), 91 * area);
    surface.resize(500, 300);
    EXPECT_EQ(pixelsOf(surface.image(), device(QRect(0, 0, 500, 300)), drawn), 91 * area);
    EXPECT_EQ(pixelsOf(surface.image(), device(QRect(150, 0, 350, 300)), kBack), 350 * 300 * area);
    EXPECT_EQ(pixelsOf(surface.image(), device(QRect(0, 120, 150, 180)), kBack), 150 * 180 * area);
}

// What reaches the screen is the image, device pixel for device pixel.
TEST_F(SurfaceWidgetTest, PaintingShowsTheImage)
{
    surface.canvas().line(0, 50, 399, 50, rgb(10, 200, 30));
    surface.canvas().line(13.5f, 20.25f, 377.75f, 187.5f, rgb(250, 20, 30));
    surface.print("Make moving");
    surface.present(QRegion(0, 0, 400, 200));
    QImage shown = surface.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), surface.image().size());
    const auto at = [&](int logical) { return int(std::lround(logical * surface.devicePixelRatioF())); };
    EXPECT_EQ(shown.pixelColor(at(200), at(50)), QColor(10, 200, 30));
    EXPECT_EQ(shown.pixelColor(at(200), at(60)), kBack);
    shown.setDevicePixelRatio(surface.image().devicePixelRatio());
    EXPECT_EQ(shown, surface.image());
}

// The picture reaches any paint device: composed straight into an image of
// 32-bit pixels, wherever the widget lies on it, and copied through
// QPainter onto any other; and so into the window's backing store. Drawn
// on one thread or by workers in bands.
TEST_F(SurfaceWidgetTest, RepaintsGiveThePictureOnAnyPaintDevice)
{
    const QImage::Format formats[] = {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied,
                                      QImage::Format_RGB888};
    for (int workers : {1, 3}) {
        surface.canvas().setWorkers(workers);
        surface.cls();
        surface.print("Make moving");
        for (int i = 0; i < 40; ++i)
            surface.canvas().line(i * 10.3f, 0, 399 - i * 7.1f, 199, rgb(255, i * 6, 30));
        surface.present(QRegion(0, 0, 400, 200));
        if (auto *store = dynamic_cast<QImage *>(surface.backingStore()->paintDevice())) {
            SCOPED_TRACE("backing store");
            EXPECT_EQ(store->copy(surface.image().rect()).convertToFormat(QImage::Format_RGB32),
                      surface.image().convertToFormat(QImage::Format_RGB32));
        }
        for (int i = 0; i < 40; ++i)
            surface.canvas().line(i * 9.7f, 199, 399 - i * 3.1f, 0, rgb(0, i * 6, 255));
        for (QImage::Format format : formats) {
            SCOPED_TRACE(testing::Message() << "format " << format << ", " << workers << " workers");
            const QPoint offset(13, 7);
            QImage target((QSize(400, 200) + QSize(20, 10)) * ratio(), format);
            target.setDevicePixelRatio(surface.devicePixelRatioF());
            target.fill(Qt::black);
            surface.render(&target, offset);
            EXPECT_EQ(target.copy(QRect(offset * ratio(), surface.image().size())).convertToFormat(QImage::Format_RGB32),
                      surface.image().convertToFormat(QImage::Format_RGB32));
            EXPECT_EQ(target.pixelColor(offset.x() * ratio() - 1, 20), QColor(Qt::black));
        }
    }
}

// Closing and destroying the surface while a frame's lines wait for the
// workers ends their threads and keeps nothing waiting.
TEST(SurfaceWidget, ClosesWhileAFrameWaitsForTheWorkers)
{
    for (int workers : {2, 7}) {
        auto surface = std::make_unique<SurfaceWidget>();
        surface->resize(300, 200);
        surface->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(surface.get()));
        surface->canvas().setWorkers(workers);
        for (int frame = 0; frame < 3; ++frame) {
            for (int i = 0; i < 100; ++i)
                surface->canvas().line(i * 3.0f, 0, 299 - i * 2.0f, 199, rgb(i, 100, 200));
            if (frame < 2)
                surface->present(QRegion(0, 0, 300, 200));
        }
        surface->close();
        surface.reset();
    }
}

// A widget larger than the surface's bound shows the background beyond it,
// and the engine is told the bounded size.
TEST_F(SurfaceWidgetTest, BeyondTheBoundShowsTheBackground)
{
    const int bound = kMaxDeviceSide / ratio();
    surface.resize(bound + 40, 30);
    EXPECT_EQ(surface.canvas().scaleWidth(), bound);
    EXPECT_EQ(surface.image().size(), QSize(kMaxDeviceSide, 30 * ratio()));
    surface.canvas().line(0, 10, bound + 40, 10, rgb(10, 200, 30));
    surface.present(QRegion(0, 0, bound + 40, 30));
    const QImage shown = surface.grab(QRect(bound - 20, 0, 60, 30)).toImage();
    const int r = ratio();
    EXPECT_EQ(shown.pixelColor(19 * r, 10 * r), QColor(10, 200, 30));
    EXPECT_EQ(pixelsOf(shown, QRect(20 * r, 0, 40 * r, 30 * r), kBack), 40 * 30 * r * r);
}

} // namespace
} // namespace dedurovaz
