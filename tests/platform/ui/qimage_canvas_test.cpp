#include "platform/ui/qimage_canvas.h"

#include <QImage>
#include <QPainter>
#include <QPen>
#include <QPoint>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace dedurovaz {
namespace {

__extension__ typedef __int128 Int128;

using Pixel = std::pair<int, int>; // x, y
using Pixels = std::set<Pixel>;

constexpr QSize kSize(64, 48);
constexpr Colour kBack = rgb(0, 0, 0);
constexpr Colour kInk = rgb(255, 255, 255);

Pixels pixelsNotOf(const QImage &image, QRgb background)
{
    Pixels pixels;
    for (int y = 0; y < image.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (row[x] != background)
                pixels.insert({x, y});
    }
    return pixels;
}

Pixels canvasLine(QPoint a, QPoint b)
{
    QImageCanvas canvas(kSize, kBack);
    canvas.line(a.x(), a.y(), b.x(), b.y(), kInk);
    return pixelsNotOf(canvas.image(), pixelOf(kBack));
}

Pixels painterLine(QPoint a, QPoint b, int penWidth)
{
    QImage image(kSize, QImage::Format_RGB32);
    image.fill(pixelOf(kBack));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    QPen pen(QColor(255, 255, 255));
    pen.setWidth(penWidth);
    pen.setCosmetic(true);
    painter.setPen(pen);
    painter.drawLine(a, b);
    painter.end();
    return pixelsNotOf(image, pixelOf(kBack));
}

// The pixels on the surface of a line between whole pixels under a rule
// given column by column: in the frame where the major coordinate grows by
// length steps from the end at minor coordinate minor1 while the minor one
// moves by delta, minorAt(t, minor1, length, delta) is the minor coordinate
// of step t.
template <typename MinorAt>
Pixels byColumn(QPoint a, QPoint b, MinorAt minorAt)
{
    Pixels pixels;
    const std::int64_t dx = std::int64_t(b.x()) - a.x();
    const std::int64_t dy = std::int64_t(b.y()) - a.y();
    const bool xMajor = std::abs(dx) >= std::abs(dy);
    std::int64_t major1 = xMajor ? a.x() : a.y(), minor1 = xMajor ? a.y() : a.x();
    std::int64_t major2 = xMajor ? b.x() : b.y(), minor2 = xMajor ? b.y() : b.x();
    if (major1 > major2) {
        std::swap(major1, major2);
        std::swap(minor1, minor2);
    }
    const std::int64_t majorSize = xMajor ? kSize.width() : kSize.height();
    const std::int64_t minorSize = xMajor ? kSize.height() : kSize.width();
    const std::int64_t length = major2 - major1;
    for (std::int64_t major = std::max<std::int64_t>(major1, 0);
         major <= std::min(major2, majorSize - 1); ++major) {
        const std::int64_t minor =
            length == 0 ? minor1 : minorAt(major - major1, minor1, length, minor2 - minor1);
        if (minor >= 0 && minor < minorSize)
            pixels.insert(xMajor ? Pixel(int(major), int(minor)) : Pixel(int(minor), int(major)));
    }
    return pixels;
}

Int128 floorDivide(Int128 n, Int128 d) // d > 0
{
    return n >= 0 ? n / d : -((-n + d - 1) / d);
}

// The canvas's rule: the pixel nearest to the ideal line, a half going to
// the smaller minor coordinate, i.e. ceil(exact - 1/2).
Pixels nearestRule(QPoint a, QPoint b)
{
    return byColumn(a, b, [](std::int64_t t, std::int64_t minor1, std::int64_t length,
                             std::int64_t delta) {
        const Int128 numerator = Int128(2) * minor1 * length + Int128(2) * t * delta - length;
        return std::int64_t(-floorDivide(-numerator, Int128(2) * length));
    });
}

// QPainter's rule for an aliased cosmetic line between whole pixels, as Qt 6
// rasterises it: the slope is held in 16.16 fixed point, truncated towards
// zero, and each column is sampled half a step ahead when the minor
// coordinate grows and at the column itself when it falls, then truncated
// down: minor1 + floor(slope x (t + 1/2)) or minor1 + floor(slope x t). So
// QPainter takes one of the two pixels either side of the ideal line, but the
// truncation favours the smaller minor coordinate: where the line rises it
// takes the larger one only when the line passes within half a slope of it,
// where it falls only when the line passes through it. At an exact half both
// it and the canvas take the smaller one. Both endpoints come out exact for
// the lines of this test, which are short enough for the truncated slope to
// reach them.
Pixels painterRule(QPoint a, QPoint b)
{
    return byColumn(a, b, [](std::int64_t t, std::int64_t minor1, std::int64_t length,
                             std::int64_t delta) {
        const Int128 slope = Int128(delta) * 65536 / length; // truncates towards zero
        const Int128 start = slope > 0 ? slope - slope / 2 : 0;
        return std::int64_t(minor1 + floorDivide(start + t * slope, 65536));
    });
}

// Major coordinate -> the minor coordinates set there, for a line that is
// x-major or not.
std::map<int, std::vector<int>> byMajor(const Pixels &pixels, bool xMajor)
{
    std::map<int, std::vector<int>> columns;
    for (const Pixel &p : pixels)
        columns[xMajor ? p.first : p.second].push_back(xMajor ? p.second : p.first);
    return columns;
}

// How QPainter's pixels relate to ours for a line.
enum class Painter {
    // The same pixels: axis-aligned and 45-degree lines leave no choice, and
    // at an exact half QPainter also takes the smaller minor coordinate.
    Same,
    // Its column rule above, on the whole line.
    ColumnRule,
    // A line that crosses an edge of the surface on its major axis: QPainter
    // first cuts it in floating point to a pixel outside the surface and
    // rasterises the cut piece, so its pixels follow the piece and its 16.16
    // slope rather than the whole line, within a pixel of it.
    CutFirst,
};

struct LineCase {
    const char *name;
    QPoint a;
    QPoint b;
    Painter painter;
};

constexpr int kHuge = 1'000'000'000;

const LineCase kLineCases[] = {
    {"horizontal", {3, 5}, {60, 5}, Painter::Same},
    {"horizontal leftwards", {60, 7}, {3, 7}, Painter::Same},
    {"vertical", {10, 2}, {10, 45}, Painter::Same},
    {"vertical upwards", {12, 45}, {12, 2}, Painter::Same},
    {"diagonal down", {2, 2}, {40, 40}, Painter::Same},
    {"diagonal up", {2, 40}, {40, 2}, Painter::Same},
    {"shallow down", {1, 3}, {62, 20}, Painter::ColumnRule},
    {"shallow up", {1, 40}, {62, 21}, Painter::ColumnRule},
    {"shallow down leftwards", {62, 3}, {1, 20}, Painter::ColumnRule},
    {"steep down", {5, 1}, {20, 46}, Painter::ColumnRule},
    {"steep up", {30, 46}, {40, 1}, Painter::ColumnRule},
    {"steep up leftwards", {40, 46}, {30, 1}, Painter::ColumnRule},
    {"shallow halves", {10, 10}, {14, 12}, Painter::Same},
    {"steep halves", {10, 10}, {11, 12}, Painter::Same},
    {"single point", {7, 9}, {7, 9}, Painter::Same},
    {"one step", {7, 9}, {8, 10}, Painter::Same},
    {"partly off left", {-20, 10}, {30, 25}, Painter::CutFirst},
    {"partly off top and bottom", {50, -30}, {10, 70}, Painter::CutFirst},
    {"partly off right", {30, 20}, {200, 60}, Painter::CutFirst},
    {"fully off left", {-50, -5}, {-10, -40}, Painter::Same},
    {"fully off right", {70, 10}, {100, 40}, Painter::Same},
    {"fully off past the corner", {-10, 5}, {5, -10}, Painter::Same},
    {"huge horizontal", {-kHuge, 20}, {kHuge, 30}, Painter::CutFirst},
    {"huge vertical", {32, -kHuge}, {33, kHuge}, Painter::CutFirst},
    {"huge diagonal", {-kHuge, -kHuge}, {kHuge, kHuge}, Painter::Same},
    {"huge one end", {20, 20}, {kHuge, -kHuge / 3}, Painter::CutFirst},
};

// Our lines are the nearest-pixel lines of the whole line. QPainter sets one
// pixel on each of the same columns, never more than one pixel away from
// ours, and exactly where its documented rule says.
TEST(QImageCanvasLine, MatchesQPainterUpToItsColumnRule)
{
    for (const LineCase &c : kLineCases) {
        SCOPED_TRACE(c.name);
        const Pixels ours = canvasLine(c.a, c.b);
        EXPECT_EQ(ours, nearestRule(c.a, c.b));
        const bool xMajor = std::abs(std::int64_t(c.b.x()) - c.a.x())
            >= std::abs(std::int64_t(c.b.y()) - c.a.y());
        const auto ourColumns = byMajor(ours, xMajor);
        for (int penWidth : {0, 1}) {
            SCOPED_TRACE(penWidth);
            const Pixels painter = painterLine(c.a, c.b, penWidth);
            const auto painterColumns = byMajor(painter, xMajor);
            ASSERT_EQ(painterColumns.size(), ourColumns.size());
            auto p = painterColumns.begin();
            for (auto o = ourColumns.begin(); o != ourColumns.end(); ++o, ++p) {
                SCOPED_TRACE(o->first);
                ASSERT_EQ(p->first, o->first);
                ASSERT_EQ(o->second.size(), 1u);
                ASSERT_EQ(p->second.size(), 1u);
                EXPECT_LE(std::abs(p->second[0] - o->second[0]), 1);
            }
            switch (c.painter) {
            case Painter::Same: EXPECT_EQ(painter, ours); break;
            case Painter::ColumnRule:
                EXPECT_EQ(painter, painterRule(c.a, c.b));
                EXPECT_NE(painter, ours);
                break;
            case Painter::CutFirst: break;
            }
        }
    }
}

// Over many short lines on the surface, QPainter and the canvas differ only
// where the two rules do.
TEST(QImageCanvasLine, DiffersFromQPainterOnlyByItsColumnRule)
{
    std::mt19937 engine(99);
    std::uniform_int_distribution<int> x(0, kSize.width() - 1);
    std::uniform_int_distribution<int> y(0, kSize.height() - 1);
    int differing = 0;
    for (int i = 0; i < 500; ++i) {
        const QPoint a(x(engine), y(engine)), b(x(engine), y(engine));
        SCOPED_TRACE(testing::Message()
                     << a.x() << ", " << a.y() << " - " << b.x() << ", " << b.y());
        const Pixels ours = canvasLine(a, b);
        const Pixels painter = painterLine(a, b, 0);
        ASSERT_EQ(ours, nearestRule(a, b));
        ASSERT_EQ(painter, painterRule(a, b));
        differing += painter != ours;
    }
    // Most lines of a random slope have some column where QPainter's
    // sampling point and the nearest pixel disagree.
    EXPECT_GT(differing, 250);
}

struct RoundingCase {
    const char *name;
    float x1, y1, x2, y2;
    QPoint a, b; // where the ends go
};

const RoundingCase kRoundingCases[] = {
    {"halves go to even", 2.5f, 3.5f, 40.5f, 21.5f, {2, 4}, {40, 22}},
    {"negative half goes to zero", -0.5f, 10.0f, 30.0f, -0.5f, {0, 10}, {30, 0}},
    {"nearest", 4.49f, 5.51f, 50.7f, 30.2f, {4, 6}, {51, 30}},
    {"ends round apart", 10.4f, 10.6f, 10.6f, 30.4f, {10, 11}, {11, 30}},
    {"ends round together", 7.4f, 7.6f, 6.6f, 8.4f, {7, 8}, {7, 8}},
};

TEST(QImageCanvasLine, RoundsEndsToNearestHalvesToEven)
{
    for (const RoundingCase &c : kRoundingCases) {
        SCOPED_TRACE(c.name);
        QImageCanvas canvas(kSize, kBack);
        canvas.line(c.x1, c.y1, c.x2, c.y2, kInk);
        EXPECT_EQ(pixelsNotOf(canvas.image(), pixelOf(kBack)), nearestRule(c.a, c.b));
    }
}

// A random line, sometimes with ends on half pixels, sometimes reaching far
// off a surface of kSize.
struct RandomLines {
    std::mt19937 engine{20240611};

    float coordinate(int size)
    {
        std::uniform_int_distribution<int> kind(0, 9);
        std::uniform_real_distribution<float> near(-0.5f * size, 1.5f * size);
        std::uniform_real_distribution<float> far(-1e6f, 1e6f);
        switch (kind(engine)) {
        case 0: return far(engine);
        case 1: return std::round(near(engine)) + 0.5f;
        default: return near(engine);
        }
    }
    void next(float &x1, float &y1, float &x2, float &y2)
    {
        x1 = coordinate(kSize.width());
        y1 = coordinate(kSize.height());
        x2 = coordinate(kSize.width());
        y2 = coordinate(kSize.height());
    }
};

TEST(QImageCanvasLine, SamePixelsEitherWayRound)
{
    RandomLines lines;
    for (int i = 0; i < 2000; ++i) {
        float x1, y1, x2, y2;
        lines.next(x1, y1, x2, y2);
        QImageCanvas forwards(kSize, kBack);
        QImageCanvas backwards(kSize, kBack);
        forwards.line(x1, y1, x2, y2, kInk);
        backwards.line(x2, y2, x1, y1, kInk);
        ASSERT_EQ(forwards.image(), backwards.image())
            << "(" << x1 << ", " << y1 << ") - (" << x2 << ", " << y2 << ")";
    }
}

// Erasing every line in the background colour, in another order and with its
// ends swapped, leaves the cleared surface however the lines crossed.
TEST(QImageCanvasLine, EraseRemovesExactlyWhatTheDrawSet)
{
    RandomLines lines;
    struct Drawn {
        float x1, y1, x2, y2;
    };
    std::vector<Drawn> drawn(300);
    QImageCanvas canvas(kSize, rgb(10, 20, 30));
    const QImage cleared = canvas.image();
    int colour = 0;
    for (Drawn &d : drawn) {
        lines.next(d.x1, d.y1, d.x2, d.y2);
        canvas.line(d.x1, d.y1, d.x2, d.y2, rgb(colour % 256, 255, 100));
        ++colour;
    }
    ASSERT_NE(canvas.image(), cleared);
    std::shuffle(drawn.begin(), drawn.end(), lines.engine);
    for (const Drawn &d : drawn)
        canvas.line(d.x2, d.y2, d.x1, d.y1, canvas.backColor());
    EXPECT_EQ(canvas.image(), cleared);
}

// A line cut by the edges of the surface keeps exactly the pixels it has on a
// larger surface that holds it whole.
TEST(QImageCanvasLine, ClippedLineIsTheVisiblePartOfTheWholeLine)
{
    constexpr int kMargin = 400;
    const QSize large(kSize.width() + 2 * kMargin, kSize.height() + 2 * kMargin);
    std::mt19937 engine(7);
    std::uniform_int_distribution<int> x(-kMargin, kSize.width() + kMargin - 1);
    std::uniform_int_distribution<int> y(-kMargin, kSize.height() + kMargin - 1);
    std::uniform_int_distribution<int> half(0, 1);
    for (int i = 0; i < 1000; ++i) {
        const float x1 = x(engine) + 0.5f * half(engine), y1 = y(engine) + 0.5f * half(engine);
        const float x2 = x(engine) + 0.5f * half(engine), y2 = y(engine) + 0.5f * half(engine);
        QImageCanvas small(kSize, kBack);
        QImageCanvas whole(large, kBack);
        small.line(x1, y1, x2, y2, kInk);
        // The margin is even, so shifting by it keeps every half going to the
        // same side.
        whole.line(x1 + kMargin, y1 + kMargin, x2 + kMargin, y2 + kMargin, kInk);
        ASSERT_EQ(small.image(), whole.image().copy(QRect(QPoint(kMargin, kMargin), kSize)))
            << "(" << x1 << ", " << y1 << ") - (" << x2 << ", " << y2 << ")";
    }
}

struct HopelessCase {
    const char *name;
    float x1, y1, x2, y2;
};

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kMax = std::numeric_limits<float>::max();

const HopelessCase kNotDrawn[] = {
    {"NaN start", kNaN, 5, 20, 20},
    {"NaN end", 5, 5, 20, kNaN},
    {"infinite end", 5, 5, kInf, 5},
    {"both ends infinite", -kInf, -kInf, kInf, kInf},
    {"far beyond the surface", -kMax, -kMax, -kMax, kMax},
};

TEST(QImageCanvasLine, DrawsNothingForNonFiniteOrFarOffLines)
{
    for (const HopelessCase &c : kNotDrawn) {
        SCOPED_TRACE(c.name);
        QImageCanvas canvas(kSize, kBack);
        canvas.line(c.x1, c.y1, c.x2, c.y2, kInk);
        EXPECT_TRUE(pixelsNotOf(canvas.image(), pixelOf(kBack)).empty());
    }
}

// Ends beyond what the exact arithmetic holds are cut back first; lines along
// an axis or a diagonal stay exact.
TEST(QImageCanvasLine, DrawsTheVisiblePartOfLinesWithGiantEnds)
{
    QImageCanvas canvas(kSize, kBack);
    canvas.line(-kMax, 10, kMax, 10, kInk);
    canvas.line(20, 1e30f, 20, -1e30f, kInk);
    canvas.line(5, 5, 1e30f, 1e30f, kInk);
    Pixels expected;
    for (int x = 0; x < kSize.width(); ++x)
        expected.insert({x, 10});
    for (int y = 0; y < kSize.height(); ++y)
        expected.insert({20, y});
    for (int k = 5; k < kSize.height(); ++k)
        expected.insert({k, k});
    EXPECT_EQ(pixelsNotOf(canvas.image(), pixelOf(kBack)), expected);
}

TEST(QImageCanvas, PacksColoursIntoOpaquePixels)
{
    EXPECT_EQ(pixelOf(rgb(0x12, 0x34, 0x56)), 0xFF123456u);
    EXPECT_EQ(pixelOf(rgb(255, 0, 0)), 0xFFFF0000u);
    EXPECT_EQ(pixelOf(rgb(0, 0, 255)), 0xFF0000FFu);
    QImageCanvas canvas(QSize(3, 2), rgb(1, 2, 3));
    canvas.line(0, 0, 0, 0, rgb(200, 100, 50));
    EXPECT_EQ(canvas.image().pixel(0, 0), 0xFFC86432u);
    EXPECT_EQ(canvas.image().pixel(1, 0), 0xFF010203u);
}

TEST(QImageCanvas, ClearFillsWithTheBackgroundColour)
{
    QImageCanvas canvas(QSize(30, 20), rgb(1, 2, 3));
    EXPECT_EQ(canvas.scaleWidth(), 30.0);
    EXPECT_EQ(canvas.scaleHeight(), 20.0);
    canvas.line(0, 0, 29, 19, rgb(255, 255, 255));
    canvas.setBackColor(rgb(40, 50, 60));
    EXPECT_EQ(canvas.backColor(), rgb(40, 50, 60));
    EXPECT_EQ(canvas.image().pixel(0, 0), 0xFFFFFFFFu); // a new colour repaints nothing
    canvas.clear();
    QImage expected(30, 20, QImage::Format_RGB32);
    expected.fill(0xFF28323Cu);
    EXPECT_EQ(canvas.image(), expected);
}

TEST(QImageCanvas, ResizeKeepsTheOldPixelsAndFillsTheNewArea)
{
    QImageCanvas canvas(QSize(20, 10), kBack);
    canvas.line(0, 0, 19, 9, kInk);
    canvas.line(0, 9, 19, 0, rgb(255, 0, 0));
    const QImage before = canvas.image();
    canvas.setBackColor(rgb(0, 0, 255));

    canvas.resize(QSize(30, 25));
    ASSERT_EQ(canvas.image().size(), QSize(30, 25));
    EXPECT_EQ(canvas.scaleWidth(), 30.0);
    EXPECT_EQ(canvas.scaleHeight(), 25.0);
    for (int y = 0; y < 25; ++y)
        for (int x = 0; x < 30; ++x) {
            const QRgb expected = x < 20 && y < 10 ? before.pixel(x, y) : pixelOf(rgb(0, 0, 255));
            ASSERT_EQ(canvas.image().pixel(x, y), expected) << x << ", " << y;
        }

    canvas.resize(QSize(8, 12));
    ASSERT_EQ(canvas.image().size(), QSize(8, 12));
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 8; ++x) {
            const QRgb expected = y < 10 ? before.pixel(x, y) : pixelOf(rgb(0, 0, 255));
            ASSERT_EQ(canvas.image().pixel(x, y), expected) << x << ", " << y;
        }
}

TEST(QImageCanvas, EmptySurfaceTakesLinesAndGrowsAgain)
{
    QImageCanvas canvas(QSize(-5, 0), kBack);
    EXPECT_EQ(canvas.scaleWidth(), 0.0);
    canvas.line(0, 0, 10, 10, kInk);
    canvas.clear();
    canvas.resize(QSize(4, 4));
    canvas.line(0, 0, 10, 10, kInk);
    const Pixels diagonal{{0, 0}, {1, 1}, {2, 2}, {3, 3}};
    EXPECT_EQ(pixelsNotOf(canvas.image(), pixelOf(kBack)), diagonal);
}

} // namespace
} // namespace dedurovaz
