#include "platform/draw/plane_canvas.h"
#include "platform/draw/plain_canvas.h"

#include "engine/figure_set.h"
#include "engine/frame_loop.h"
#include "engine/generation.h"
#include "engine/motion.h"
#include "platform/runtime/random_source.h"
#include "tests/support/fast_and_plain.h"

#include <QImage>
#include <QPainter>
#include <QPen>
#include <QPoint>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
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
    PlaneCanvas canvas(kSize, kBack);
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
TEST(PlaneCanvasLine, MatchesQPainterUpToItsColumnRule)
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
TEST(PlaneCanvasLine, DiffersFromQPainterOnlyByItsColumnRule)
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

TEST(PlaneCanvasLine, RoundsEndsToNearestHalvesToEven)
{
    for (const RoundingCase &c : kRoundingCases) {
        SCOPED_TRACE(c.name);
        PlaneCanvas canvas(kSize, kBack);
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

// The ratios the surface is tested at: whole ones (up to 4, the widest
// band with loops of its own), and the fractional ones of common desktop
// scales.
constexpr double kRatios[] = {1.0, 2.0, 3.0, 4.0, 1.25, 1.5};

TEST(PlaneCanvasLine, SamePixelsEitherWayRound)
{
    for (double ratio : kRatios) {
        SCOPED_TRACE(ratio);
        RandomLines lines;
        for (int i = 0; i < 2000; ++i) {
            float x1, y1, x2, y2;
            lines.next(x1, y1, x2, y2);
            PlaneCanvas forwards(kSize, kBack, ratio);
            PlaneCanvas backwards(kSize, kBack, ratio);
            forwards.line(x1, y1, x2, y2, kInk);
            backwards.line(x2, y2, x1, y1, kInk);
            ASSERT_EQ(forwards.image(), backwards.image())
                << "(" << x1 << ", " << y1 << ") - (" << x2 << ", " << y2 << ")";
        }
    }
}

// Erasing every line in the background colour, in another order and with its
// ends swapped, leaves the cleared surface however the lines crossed.
TEST(PlaneCanvasLine, EraseRemovesExactlyWhatTheDrawSet)
{
    for (double ratio : kRatios) {
        SCOPED_TRACE(ratio);
        RandomLines lines;
        struct Drawn {
            float x1, y1, x2, y2;
        };
        std::vector<Drawn> drawn(300);
        PlaneCanvas canvas(kSize, rgb(10, 20, 30), ratio);
        const QImage cleared = canvas.image().copy();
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
}

// A line cut by the edges of the surface keeps exactly the pixels it has on a
// larger surface that holds it whole.
TEST(PlaneCanvasLine, ClippedLineIsTheVisiblePartOfTheWholeLine)
{
    constexpr int kMargin = 400;
    const QSize large(kSize.width() + 2 * kMargin, kSize.height() + 2 * kMargin);
    for (double ratio : kRatios) {
        SCOPED_TRACE(ratio);
        std::mt19937 engine(7);
        std::uniform_int_distribution<int> x(-kMargin, kSize.width() + kMargin - 1);
        std::uniform_int_distribution<int> y(-kMargin, kSize.height() + kMargin - 1);
        std::uniform_int_distribution<int> half(0, 1);
        // The margin in device pixels is even at every ratio tested, so
        // shifting by it keeps every half going to the same side.
        const int deviceMargin = int(kMargin * ratio);
        ASSERT_EQ(deviceMargin % 2, 0);
        PlaneCanvas small(kSize, kBack, ratio);
        PlaneCanvas whole(large, kBack, ratio);
        for (int i = 0; i < 1000; ++i) {
            const float x1 = x(engine) + 0.5f * half(engine), y1 = y(engine) + 0.5f * half(engine);
            const float x2 = x(engine) + 0.5f * half(engine), y2 = y(engine) + 0.5f * half(engine);
            small.line(x1, y1, x2, y2, kInk);
            whole.line(x1 + kMargin, y1 + kMargin, x2 + kMargin, y2 + kMargin, kInk);
            const QImage cut = whole.image().copy(QRect(QPoint(deviceMargin, deviceMargin), small.image().size()));
            ASSERT_EQ(small.image(), cut) << "(" << x1 << ", " << y1 << ") - (" << x2 << ", " << y2 << ")";
            // Erasing is exact, so both surfaces are clear again for the next line.
            small.line(x1, y1, x2, y2, kBack);
            whole.line(x1 + kMargin, y1 + kMargin, x2 + kMargin, y2 + kMargin, kBack);
        }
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

TEST(PlaneCanvasLine, DrawsNothingForNonFiniteOrFarOffLines)
{
    for (const HopelessCase &c : kNotDrawn) {
        SCOPED_TRACE(c.name);
        PlaneCanvas canvas(kSize, kBack);
        canvas.line(c.x1, c.y1, c.x2, c.y2, kInk);
        EXPECT_TRUE(pixelsNotOf(canvas.image(), pixelOf(kBack)).empty());
    }
}

// Ends beyond what the exact arithmetic holds are cut back first; lines along
// an axis or a diagonal stay exact.
TEST(PlaneCanvasLine, DrawsTheVisiblePartOfLinesWithGiantEnds)
{
    PlaneCanvas canvas(kSize, kBack);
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

// The device pixels of a line at a ratio, straight from the rule of the
// canvas's header: each end to the first pixel of its band, the base line of
// nearest pixels between them with the far end moved weight - 1 along the
// major axis, each base pixel followed by weight - 1 more across; only the
// pixels on the device surface.
Pixels ruleAtRatio(float x1, float y1, float x2, float y2, double ratio, QSize device)
{
    const int weight = ratio >= 1.5 ? int(std::lround(ratio)) : 1;
    auto bandStart = [&](float v) {
        return std::int64_t(std::nearbyint((double(v) + 0.5) * ratio - 0.5 * weight));
    };
    const std::int64_t ax = bandStart(x1), ay = bandStart(y1), bx = bandStart(x2), by = bandStart(y2);
    const bool xMajor = std::abs(bx - ax) >= std::abs(by - ay);
    std::int64_t major1 = xMajor ? ax : ay, minor1 = xMajor ? ay : ax;
    std::int64_t major2 = xMajor ? bx : by, minor2 = xMajor ? by : bx;
    if (major1 > major2) {
        std::swap(major1, major2);
        std::swap(minor1, minor2);
    }
    major2 += weight - 1;
    const std::int64_t length = major2 - major1;
    const std::int64_t delta = minor2 - minor1;
    Pixels pixels;
    for (std::int64_t t = 0; t <= length; ++t) {
        const std::int64_t minor = length == 0 ? minor1
            : std::int64_t(-floorDivide(-(Int128(2) * minor1 * length + Int128(2) * t * delta - length),
                                        Int128(2) * length));
        for (int k = 0; k < weight; ++k) {
            const std::int64_t x = xMajor ? major1 + t : minor + k;
            const std::int64_t y = xMajor ? minor + k : major1 + t;
            if (x >= 0 && x < device.width() && y >= 0 && y < device.height())
                pixels.insert({int(x), int(y)});
        }
    }
    return pixels;
}

TEST(PlaneCanvasRatio, ImageHoldsDevicePixelsAndTheEngineSeesLogicalOnes)
{
    struct Case {
        double ratio;
        QSize device;
        int weight;
    };
    const Case cases[] = {
        {1.0, {64, 48}, 1}, {2.0, {128, 96}, 2}, {3.0, {192, 144}, 3},
        {1.25, {80, 60}, 1}, {1.5, {96, 72}, 2}, {0.5, {32, 24}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ratio);
        PlaneCanvas canvas(kSize, kBack, c.ratio);
        EXPECT_EQ(canvas.image().size(), c.device);
        EXPECT_EQ(canvas.image().devicePixelRatio(), c.ratio);
        EXPECT_EQ(canvas.lineWeight(), c.weight);
        EXPECT_EQ(canvas.scaleWidth(), 64.0);
        EXPECT_EQ(canvas.scaleHeight(), 48.0);
    }
    for (double bad : {0.0, -2.0, std::numeric_limits<double>::quiet_NaN()}) {
        PlaneCanvas canvas(kSize, kBack, bad);
        EXPECT_EQ(canvas.devicePixelRatio(), 1.0);
        EXPECT_EQ(canvas.image().size(), kSize);
    }
}

// Random lines on and around the surface, some with ends on half pixels,
// some reaching well past the edges, set exactly the pixels of the rule.
TEST(PlaneCanvasRatio, LinesFollowTheRuleAtEveryRatio)
{
    for (double ratio : kRatios) {
        SCOPED_TRACE(ratio);
        std::mt19937 engine(31);
        std::uniform_real_distribution<float> x(-20.0f, kSize.width() + 20.0f);
        std::uniform_real_distribution<float> y(-20.0f, kSize.height() + 20.0f);
        std::uniform_int_distribution<int> kind(0, 3);
        auto coordinate = [&](std::uniform_real_distribution<float> &d) {
            const float v = d(engine);
            return kind(engine) == 0 ? std::round(v) + 0.5f : v;
        };
        for (int i = 0; i < 400; ++i) {
            const float x1 = coordinate(x), y1 = coordinate(y), x2 = coordinate(x), y2 = coordinate(y);
            PlaneCanvas canvas(kSize, kBack, ratio);
            canvas.line(x1, y1, x2, y2, kInk);
            const Pixels rule = ruleAtRatio(x1, y1, x2, y2, ratio, canvas.image().size());
            ASSERT_EQ(pixelsNotOf(canvas.image(), pixelOf(kBack)), rule)
                << "(" << x1 << ", " << y1 << ") - (" << x2 << ", " << y2 << ")";
            // The reference the fast drawing is compared with elsewhere
            // follows the rule too.
            PlainCanvas plain(kSize, kBack, ratio);
            plain.line(x1, y1, x2, y2, kInk);
            ASSERT_EQ(pixelsNotOf(plain.image(), pixelOf(kBack)), rule)
                << "plainly: (" << x1 << ", " << y1 << ") - (" << x2 << ", " << y2 << ")";
        }
    }
}

// At a whole ratio a line along an axis, or a point, covers whole logical
// pixels: it is the line of ratio 1 blown up.
TEST(PlaneCanvasRatio, AxisLinesCoverWholeLogicalPixels)
{
    struct Case {
        const char *name;
        float x1, y1, x2, y2;
    };
    const Case cases[] = {
        {"horizontal", 3, 5, 60, 5},        {"horizontal leftwards", 60, 7, 2, 7},
        {"vertical", 10, 2, 10, 45},        {"vertical up", 12, 47, 12, 0},
        {"point", 7, 9, 7, 9},              {"along the bottom edge", -5, 47, 70, 47},
        {"along the right edge", 63, 50, 63, -3},
    };
    for (double ratio : {2.0, 3.0}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << " at " << ratio);
            PlaneCanvas plain(kSize, kBack);
            PlaneCanvas sharp(kSize, kBack, ratio);
            plain.line(c.x1, c.y1, c.x2, c.y2, kInk);
            sharp.line(c.x1, c.y1, c.x2, c.y2, kInk);
            QImage blownUp = plain.image().scaled(sharp.image().size(), Qt::IgnoreAspectRatio,
                                                  Qt::FastTransformation);
            blownUp.setDevicePixelRatio(ratio);
            EXPECT_EQ(sharp.image(), blownUp);
        }
    }
}

// A slanted line keeps its weight, weight pixels in every column, and steps
// in device pixels, not in whole logical pixels.
TEST(PlaneCanvasRatio, SlantedLinesStepInDevicePixels)
{
    for (double ratio : {2.0, 3.0, 1.5}) {
        SCOPED_TRACE(ratio);
        PlaneCanvas canvas(kSize, kBack, ratio);
        canvas.line(2, 3, 60, 20, kInk);
        const auto columns = byMajor(pixelsNotOf(canvas.image(), pixelOf(kBack)), true);
        const int weight = canvas.lineWeight();
        bool offTheLogicalGrid = false;
        for (const auto &[x, rows] : columns) {
            SCOPED_TRACE(x);
            ASSERT_EQ(int(rows.size()), weight);
            EXPECT_EQ(rows.back() - rows.front(), weight - 1);
            offTheLogicalGrid |= std::fmod(rows.front(), ratio) != 0;
        }
        EXPECT_TRUE(offTheLogicalGrid);
    }
}

// However large the size asked for, the image stays within its bound on
// each side; the engine is told the bounded size.
TEST(PlaneCanvasRatio, SizeIsBoundedInDevicePixels)
{
    constexpr int kMost = kMaxDeviceSide;
    struct Case {
        const char *name;
        QSize asked;
        double ratio;
        QSize logical;
        QSize device;
    };
    const Case cases[] = {
        {"wide at 1", {32767, 10}, 1.0, {kMost, 10}, {kMost, 10}},
        {"tall at 2", {10, 32767}, 2.0, {10, kMost / 2}, {20, kMost}},
        {"wide at 3", {32767, 4}, 3.0, {kMost / 3, 4}, {kMost / 3 * 3, 12}},
        {"wide at 1.5", {32767, 4}, 1.5, {5461, 4}, {kMost, 6}},
        {"just inside", {kMost / 2, 3}, 2.0, {kMost / 2, 3}, {kMost, 6}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PlaneCanvas canvas(c.asked, kBack, c.ratio);
        EXPECT_EQ(canvas.size(), c.logical);
        EXPECT_EQ(canvas.scaleWidth(), c.logical.width());
        EXPECT_EQ(canvas.scaleHeight(), c.logical.height());
        EXPECT_EQ(canvas.image().size(), c.device);
        // A line across the whole asked size ends at the bound.
        canvas.line(0, 0, 32767, 0, kInk);
        canvas.line(0, 0, 0, 32767, kInk);
        EXPECT_EQ(canvas.image().pixel(c.device.width() - 1, 0), pixelOf(kInk));
        EXPECT_EQ(canvas.image().pixel(0, c.device.height() - 1), pixelOf(kInk));
    }
    // Growing from a bounded size and shrinking below it again.
    PlaneCanvas canvas(QSize(20, 4), kBack);
    canvas.resize(QSize(40000, 4));
    EXPECT_EQ(canvas.image().size(), QSize(kMost, 4));
    canvas.resize(QSize(100, 4));
    EXPECT_EQ(canvas.image().size(), QSize(100, 4));
}

// A new ratio makes the image again at the new resolution, keeping the
// picture (scaled pixel by nearest pixel) and the logical size and bound.
TEST(PlaneCanvasRatio, NewRatioScalesThePicture)
{
    PlaneCanvas canvas(QSize(20, 10), kBack);
    canvas.line(0, 0, 19, 9, kInk);
    canvas.line(0, 9, 19, 0, rgb(255, 0, 0));
    const QImage before = canvas.image().copy();

    canvas.setDevicePixelRatio(2.0);
    ASSERT_EQ(canvas.image().size(), QSize(40, 20));
    EXPECT_EQ(canvas.image().devicePixelRatio(), 2.0);
    EXPECT_EQ(canvas.scaleWidth(), 20.0);
    EXPECT_EQ(canvas.lineWeight(), 2);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(canvas.image().pixel(x, y), before.pixel(x / 2, y / 2)) << x << ", " << y;

    // New lines follow the new ratio and their erase leaves the background.
    const Colour green = rgb(0, 255, 0);
    const QImage scaled = canvas.image().copy();
    canvas.line(3.3f, 8.1f, 17.6f, 1.2f, green);
    canvas.line(3.3f, 8.1f, 17.6f, 1.2f, canvas.backColor());
    const Pixels line = ruleAtRatio(3.3f, 8.1f, 17.6f, 1.2f, 2.0, QSize(40, 20));
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x) {
            const QRgb expected = line.count({x, y}) ? pixelOf(kBack) : scaled.pixel(x, y);
            ASSERT_EQ(canvas.image().pixel(x, y), expected) << x << ", " << y;
        }

    canvas.setDevicePixelRatio(1.0);
    EXPECT_EQ(canvas.image().size(), QSize(20, 10));

    // The bound holds at the new ratio: 8192 logical pixels are 4096 at 2.
    PlaneCanvas wide(QSize(kMaxDeviceSide, 2), kBack);
    wide.setDevicePixelRatio(2.0);
    EXPECT_EQ(wide.size(), QSize(kMaxDeviceSide / 2, 2));
    EXPECT_EQ(wide.image().size(), QSize(kMaxDeviceSide, 4));
    wide.setDevicePixelRatio(1.0);
    EXPECT_EQ(wide.size(), QSize(kMaxDeviceSide, 2));
}

TEST(PlaneCanvas, PacksColoursIntoOpaquePixels)
{
    EXPECT_EQ(pixelOf(rgb(0x12, 0x34, 0x56)), 0xFF123456u);
    EXPECT_EQ(pixelOf(rgb(255, 0, 0)), 0xFFFF0000u);
    EXPECT_EQ(pixelOf(rgb(0, 0, 255)), 0xFF0000FFu);
    PlaneCanvas canvas(QSize(3, 2), rgb(1, 2, 3));
    canvas.line(0, 0, 0, 0, rgb(200, 100, 50));
    EXPECT_EQ(canvas.image().pixel(0, 0), 0xFFC86432u);
    EXPECT_EQ(canvas.image().pixel(1, 0), 0xFF010203u);
}

TEST(PlaneCanvas, ClearFillsWithTheBackgroundColour)
{
    PlaneCanvas canvas(QSize(30, 20), rgb(1, 2, 3));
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

TEST(PlaneCanvas, ResizeKeepsTheOldPixelsAndFillsTheNewArea)
{
    PlaneCanvas canvas(QSize(20, 10), kBack);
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

TEST(PlaneCanvas, EmptySurfaceTakesLinesAndGrowsAgain)
{
    PlaneCanvas canvas(QSize(-5, 0), kBack);
    EXPECT_EQ(canvas.scaleWidth(), 0.0);
    canvas.line(0, 0, 10, 10, kInk);
    canvas.clear();
    canvas.resize(QSize(4, 4));
    canvas.line(0, 0, 10, 10, kInk);
    const Pixels diagonal{{0, 0}, {1, 1}, {2, 2}, {3, 3}};
    EXPECT_EQ(pixelsNotOf(canvas.image(), pixelOf(kBack)), diagonal);
}

enum class Figures {
    W1,         // 30 figures of 13 points, radius 20..90
    W3,         // 30 figures of 30 points, radius 300
    Automatic,  // 30 figures placed at random, as a run makes them
    Wild,       // any centres, radii and points, most of them off the surface
};

std::vector<FigureNumbers> manualFigures(Figures kind, QSize size, std::mt19937 &engine)
{
    auto in = [&](int low, int high) { return std::uniform_int_distribution<int>(low, std::max(low, high))(engine); };
    std::vector<FigureNumbers> rows;
    for (int i = 0; i < kMaxFigures; ++i) {
        FigureNumbers row;
        switch (kind) {
        case Figures::W1:
            row.radius = std::int16_t(in(20, 90));
            row.points = 13;
            break;
        case Figures::W3:
            row.radius = 300;
            row.points = 30;
            break;
        case Figures::Wild:
            row.radius = std::int16_t(in(0, 20000));
            row.points = std::int16_t(in(3, 30));
            row.x = std::int16_t(in(-3000, 3000));
            row.y = std::int16_t(in(-3000, 3000));
            rows.push_back(row);
            continue;
        case Figures::Automatic: break;
        }
        row.x = std::int16_t(in(row.radius, size.width() - row.radius));
        row.y = std::int16_t(in(row.radius, size.height() - row.radius));
        rows.push_back(row);
    }
    return rows;
}

// Whole runs of the figure engine, frame by frame through the frame step
// (fixed seeds, every frame's erases and draws), give the same image through
// the palette plane and its fast loops, on one thread or in bands on
// several, as drawn plainly straight into the image.
TEST(PlaneCanvasRun, FastDrawingGivesThePlainPixelsFrameByFrame)
{
    struct Case {
        const char *name;
        Figures figures;
        QSize size;
        double ratio;
        int frames;
    };
    const Case cases[] = {
        {"W1", Figures::W1, {1920, 1080}, 1.0, 6},
        {"W3", Figures::W3, {1920, 1080}, 1.0, 2},
        {"W1 at 2", Figures::W1, {960, 540}, 2.0, 4},
        {"W3 at 2", Figures::W3, {1250, 750}, 2.0, 1},
        {"W3 on a large surface", Figures::W3, {2500, 1500}, 1.0, 1},
        // Widths whose rows, a whole number of 4096 bytes apart, the plane
        // pads.
        {"W3 at 2048 wide", Figures::W3, {2048, 1152}, 1.0, 2},
        {"W1 at 2560 wide", Figures::W1, {2560, 1440}, 1.0, 3},
        {"W3 at 4096 wide", Figures::W3, {4096, 2160}, 1.0, 1},
        {"random", Figures::Automatic, {800, 600}, 1.0, 20},
        {"random at 2", Figures::Automatic, {400, 300}, 2.0, 20},
        {"random at 3", Figures::Automatic, {300, 200}, 3.0, 10},
        {"random at 1.5", Figures::Automatic, {400, 300}, 1.5, 10},
        {"random at 1.25", Figures::Automatic, {400, 300}, 1.25, 10},
        {"W3 at 1.5", Figures::W3, {900, 700}, 1.5, 2},
        {"W3 at 3", Figures::W3, {700, 700}, 3.0, 1},
        {"W3 at 4", Figures::W3, {640, 480}, 4.0, 1},
        {"random on 1 x 1", Figures::Automatic, {1, 1}, 1.0, 20},
        {"random on 1 x 1 at 2", Figures::Automatic, {1, 1}, 2.0, 20},
        {"random on 7 x 3", Figures::Automatic, {7, 3}, 1.0, 20},
        {"wild", Figures::Wild, {640, 480}, 1.0, 10},
        {"wild at 2", Figures::Wild, {320, 240}, 2.0, 10},
        {"wild at 3", Figures::Wild, {200, 100}, 3.0, 10},
    };
    std::uint64_t seed = 1;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The workers as the canvas chooses them, and forced to 2, 3 and 7
        // bands, whose edges then run through the figures.
        PlaneCanvas fast(c.size, rgb(64, 0, 64), c.ratio);
        std::array<PlaneCanvas, 3> banded{PlaneCanvas(c.size, rgb(64, 0, 64), c.ratio),
                                           PlaneCanvas(c.size, rgb(64, 0, 64), c.ratio),
                                           PlaneCanvas(c.size, rgb(64, 0, 64), c.ratio)};
        const int workers[] = {2, 3, 7};
        for (std::size_t k = 0; k < banded.size(); ++k)
            banded[k].setWorkers(workers[k]);
        PlainCanvas plain(c.size, rgb(64, 0, 64), c.ratio);
        FastAndPlain both({&fast, &banded[0], &banded[1], &banded[2]}, plain);
        auto figures = std::make_unique<FigureSet>();
        fillTables(*figures);
        RunSettings settings;
        settings.figs = kMaxFigures;
        SeededRandom random(seed);
        std::mt19937 engine(std::uint32_t(seed++));
        if (c.figures == Figures::Automatic) {
            generateAutomatic(*figures, settings, random, both);
        } else {
            settings.manual = true;
            generateManual(*figures, settings, manualFigures(c.figures, c.size, engine), random);
        }
        for (int frame = 1; frame <= c.frames; ++frame) {
            SCOPED_TRACE(frame);
            drawFrame(*figures, settings, both);
            ASSERT_EQ(fast.image(), plain.image());
            for (std::size_t k = 0; k < banded.size(); ++k) {
                ASSERT_EQ(banded[k].image(), plain.image()) << workers[k] << " workers";
                ASSERT_EQ(banded[k].workers(), std::min(workers[k], banded[k].deviceSize().height()));
            }
        }
    }
}

// The palette holds 255 colours at a time; more between two readings of the
// image still give every line its own colour.
TEST(PlaneCanvasRun, MoreColoursThanThePaletteHolds)
{
    for (int workers : {1, 2, 7}) {
        SCOPED_TRACE(workers);
        PlaneCanvas fast(QSize(300, 40), kBack);
        fast.setWorkers(workers);
        PlainCanvas plain(QSize(300, 40), kBack);
        for (int i = 0; i < 600; ++i) {
            const Colour colour = rgb(i % 256, i / 256, 7);
            const float x = float(i % 300), y = float(i % 37);
            fast.line(x, 0, x + 3, y, colour);
            plain.line(x, 0, x + 3, y, colour);
        }
        EXPECT_EQ(fast.image(), plain.image());
    }
}

// Random lines, giant ones among them, drawn in bands by forced workers at
// every ratio: the plain pixels, in the order given.
TEST(PlaneCanvasRun, BandsGiveThePlainPixelsForAnyLines)
{
    constexpr float kMax = std::numeric_limits<float>::max();
    for (double ratio : kRatios) {
        for (int workers : {2, 3, 7, PlaneCanvas::kMaxWorkers}) {
            SCOPED_TRACE(testing::Message() << workers << " workers at " << ratio);
            RandomLines lines;
            PlaneCanvas fast(kSize, kBack, ratio);
            fast.setWorkers(workers);
            PlainCanvas plain(kSize, kBack, ratio);
            for (int i = 0; i < 600; ++i) {
                float x1, y1, x2, y2;
                lines.next(x1, y1, x2, y2);
                if (i % 50 == 0)
                    x1 = i % 100 == 0 ? -kMax : 1e30f;
                const Colour colour = rgb(i % 40 * 6, 255 - i % 7, 9);
                fast.line(x1, y1, x2, y2, colour);
                plain.line(x1, y1, x2, y2, colour);
            }
            ASSERT_EQ(fast.image(), plain.image());
            EXPECT_EQ(fast.workers(), workers);
        }
    }
}

// Every processor draws on a small machine; a large one keeps two free,
// and no frame gets more workers than there are bands.
TEST(PlaneCanvasRun, WorkersLeaveTwoProcessorsFreeOnlyPastEight)
{
    const std::pair<int, int> processorsAndMost[] = {{1, 1},  {2, 2},  {4, 4},   {8, 8},   {9, 8},
                                                     {10, 8}, {11, 9}, {15, 13}, {18, 16}, {64, 16}};
    for (const auto &[processors, most] : processorsAndMost)
        EXPECT_EQ(PlaneCanvas::mostWorkers(processors), most) << processors << " processors";
}

// A resize, a new ratio or a clear while a frame's lines wait for the
// workers: the lines drawn before it are in the picture, none is lost, and
// the next frame is drawn in bands again.
TEST(PlaneCanvasRun, ChangesBetweenLinesAndTheirDrawingLoseNothing)
{
    struct Case {
        const char *name;
        std::function<void(PlaneCanvas &, PlainCanvas &)> change;
    };
    const Case cases[] = {
        {"grown", [](PlaneCanvas &fast, PlainCanvas &plain) { fast.resize({230, 160}), plain.resize({230, 160}); }},
        {"shrunk", [](PlaneCanvas &fast, PlainCanvas &plain) { fast.resize({90, 50}), plain.resize({90, 50}); }},
        {"new ratio", [](PlaneCanvas &fast, PlainCanvas &plain) {
             fast.setDevicePixelRatio(2.0), plain.setDevicePixelRatio(2.0);
         }},
        {"cleared", [](PlaneCanvas &fast, PlainCanvas &plain) { fast.clear(), plain.clear(); }},
        {"read in part", [](PlaneCanvas &fast, PlainCanvas &) { fast.imageWithin(QRect(10, 10, 30, 30)); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PlaneCanvas fast(QSize(200, 120), kBack, 1.5);
        fast.setWorkers(3);
        PlainCanvas plain(QSize(200, 120), kBack, 1.5);
        std::mt19937 engine(8);
        std::uniform_real_distribution<float> x(-20, 240), y(-20, 180);
        auto someLines = [&](Colour colour) {
            for (int i = 0; i < 200; ++i) {
                const float x1 = x(engine), y1 = y(engine), x2 = x(engine), y2 = y(engine);
                fast.line(x1, y1, x2, y2, colour);
                plain.line(x1, y1, x2, y2, colour);
            }
        };
        someLines(kInk);
        c.change(fast, plain);
        someLines(rgb(255, 0, 0));
        EXPECT_EQ(fast.image(), plain.image());
        EXPECT_EQ(fast.workers(), 3);
    }
}

// A repaint brings the image up to date over the area it shows, and drawing
// with a painter on the image goes under the lines drawn before it and
// over nothing drawn after.
TEST(PlaneCanvasRun, ImageIsUpToDateWhereItIsRead)
{
    PlaneCanvas canvas(QSize(100, 50), kBack, 2.0);
    canvas.line(0, 10, 99, 10, kInk);
    canvas.line(0, 40, 99, 40, kInk);
    const QImage &within = canvas.imageWithin(QRect(0, 0, 100, 20));
    EXPECT_EQ(within.pixel(150, 20), pixelOf(kInk));
    EXPECT_EQ(canvas.image().pixel(150, 80), pixelOf(kInk));

    {
        QPainter painter(&canvas.imageWithin(QRect(0, 0, 100, 50)));
        painter.fillRect(QRect(40, 0, 20, 50), QColor(0, 0, 255));
    }
    canvas.line(0, 20, 99, 20, kInk);
    EXPECT_EQ(canvas.image().pixel(100, 20), 0xFF0000FFu);
    EXPECT_EQ(canvas.image().pixel(100, 40), pixelOf(kInk));
    EXPECT_EQ(canvas.image().pixel(20, 20), pixelOf(kInk));
}

// What a repaint copies to the screen, band by band, is the picture: lines
// drawn before and after a painter drew on the image, after clearing and
// after a resize, at ratio 1 and 2, on one thread and in bands.
TEST(PlaneCanvasRun, ComposedBandsAreThePicture)
{
    for (const auto &[ratio, workers] : {std::pair(1.0, 1), std::pair(2.0, 1), std::pair(1.0, 3), std::pair(2.0, 7)}) {
        SCOPED_TRACE(testing::Message() << workers << " workers at " << ratio);
        PlaneCanvas fast(QSize(200, 100), kBack, ratio);
        fast.setWorkers(workers);
        PlainCanvas plain(QSize(200, 100), kBack, ratio);
        std::mt19937 engine(3);
        std::uniform_real_distribution<float> x(-20, 220), y(-20, 120);
        auto someLines = [&](int count, Colour colour) {
            for (int i = 0; i < count; ++i) {
                const float x1 = x(engine), y1 = y(engine), x2 = x(engine), y2 = y(engine);
                fast.line(x1, y1, x2, y2, colour);
                plain.line(x1, y1, x2, y2, colour);
            }
        };
        auto paint = [&](QImage &image) {
            QPainter painter(&image);
            painter.fillRect(QRect(30, 40, 50, 20), QColor(0, 0, 255));
        };
        auto expectSamePicture = [&](const char *when) {
            SCOPED_TRACE(when);
            const QSize device = plain.image().size();
            for (int top = 0; top < device.height(); top += 7) {
                const QRect band(0, top, device.width(), std::min(7, device.height() - top));
                QImage shown(band.size(), QImage::Format_RGB32);
                shown.setDevicePixelRatio(ratio);
                fast.show(QRegion(band), reinterpret_cast<QRgb *>(shown.bits()), shown.bytesPerLine() / 4,
                          -band.topLeft());
                ASSERT_EQ(shown, plain.image().copy(band)) << top;
            }
        };
        expectSamePicture("cleared");
        paint(fast.imageWithin(QRect(30, 40, 50, 20)));
        paint(plain.image());
        expectSamePicture("painted on the cleared image");
        someLines(40, kInk);
        expectSamePicture("lines");
        paint(fast.imageWithin(QRect(30, 40, 50, 20)));
        paint(plain.image());
        someLines(40, rgb(255, 0, 0));
        someLines(40, kBack);
        expectSamePicture("painted over, more lines");
        // Reading the whole image takes the lines into it.
        EXPECT_EQ(fast.image(), plain.image());
        someLines(10, rgb(255, 0, 0));
        expectSamePicture("read, more lines");
        fast.clear();
        plain.clear();
        someLines(20, kInk);
        expectSamePicture("cleared again");
        fast.resize(QSize(230, 90));
        plain.resize(QSize(230, 90));
        someLines(20, rgb(0, 255, 0));
        expectSamePicture("resized");
        EXPECT_EQ(fast.image(), plain.image());
    }
}

} // namespace
} // namespace dedurovaz
