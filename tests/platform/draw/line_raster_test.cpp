#include "platform/draw/line_raster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace dedurovaz {
namespace {

// Walks the steps as the loops that test nothing do: every pixel they
// would write is within width x height.
void expectWithin(const LineSteps &steps, int width, int height)
{
    std::int64_t major = steps.major, minor = steps.minor, remainder = steps.remainder;
    for (std::int64_t n = 0; n < steps.count; ++n) {
        for (int k = 0; k < steps.weight; ++k) {
            const std::int64_t x = steps.xMajor ? major : minor + k;
            const std::int64_t y = steps.xMajor ? minor + k : major;
            ASSERT_TRUE(x >= 0 && x < width && y >= 0 && y < height) << x << ", " << y;
        }
        ++major;
        remainder += steps.twoRise;
        if (remainder >= steps.twoLength) {
            remainder -= steps.twoLength;
            minor += steps.sign;
        }
    }
}

// Draws the steps cut at the edges, the steps past them plainly: the
// pixels of the steps drawn plainly, the whole ones within the surface.
void drawCut(const LineSteps &steps, std::uint8_t *bits, int width, int height)
{
    const CutSteps cut = cutAtEdges(steps, steps.xMajor ? height : width);
    ASSERT_EQ(cut.before.count + cut.whole.count + cut.after.count, steps.count);
    drawStepsPlainly(cut.before, bits, width, width, height, std::uint8_t(1));
    if (cut.whole.count > 0) {
        ASSERT_TRUE(cut.whole.wholeAcross);
        expectWithin(cut.whole, width, height);
    }
    drawStepsPlainly(cut.whole, bits, width, width, height, std::uint8_t(1));
    drawStepsPlainly(cut.after, bits, width, width, height, std::uint8_t(1));
}

// A line's steps cut into bands of rows and drawn band by band on each
// band alone give the pixels of the whole line, in every band; and where a
// band's steps say every band pixel is within the band, each is. So with
// the steps cut at the edges of the surface or of a band.
TEST(LineRaster, BandStepsAreTheLinesPixelsInEachBand)
{
    constexpr int kWidth = 97;
    constexpr int kHeight = 61;
    constexpr float kMax = std::numeric_limits<float>::max();
    std::mt19937 engine(11);
    std::uniform_real_distribution<float> x(-40.0f, kWidth + 40.0f), y(-40.0f, kHeight + 40.0f);
    std::uniform_real_distribution<float> far(-1e7f, 1e7f);
    std::uniform_int_distribution<int> kind(0, 9);
    auto coordinate = [&](std::uniform_real_distribution<float> &near) {
        switch (kind(engine)) {
        case 0: return far(engine);
        case 1: return std::round(near(engine)) + 0.5f;
        case 2: return kind(engine) < 5 ? -kMax : 1e30f;
        default: return near(engine);
        }
    };
    for (double ratio : {1.0, 1.5, 2.0, 3.0}) {
        SCOPED_TRACE(ratio);
        const int weight = lineWeight(ratio);
        for (int i = 0; i < 3000; ++i) {
            const float x1 = coordinate(x), y1 = coordinate(y), x2 = coordinate(x), y2 = coordinate(y);
            SCOPED_TRACE(testing::Message() << "(" << x1 << ", " << y1 << ") - (" << x2 << ", " << y2 << ")");
            const LineSteps steps = lineSteps(x1, y1, x2, y2, ratio, weight, kWidth, kHeight);
            std::vector<std::uint8_t> whole(kWidth * kHeight, 0), banded(kWidth * kHeight, 0),
                cut(kWidth * kHeight, 0), bandedAndCut(kWidth * kHeight, 0);
            drawStepsPlainly(steps, whole.data(), kWidth, kWidth, kHeight, std::uint8_t(1));
            drawCut(steps, cut.data(), kWidth, kHeight);
            ASSERT_EQ(cut, whole);
            // Bands of 1 to 20 rows, some of them a single row.
            for (int top = 0; top < kHeight;) {
                const int rows = std::min(kHeight - top, 1 + int(engine() % 20));
                const LineSteps band = bandSteps(steps, top, rows, kWidth);
                std::uint8_t *bits = banded.data() + top * kWidth;
                SCOPED_TRACE(testing::Message() << "the band of " << rows << " rows at " << top);
                drawStepsPlainly(band, bits, kWidth, kWidth, rows, std::uint8_t(1));
                if (band.count > 0 && band.wholeAcross)
                    expectWithin(band, kWidth, rows);
                drawCut(band, bandedAndCut.data() + top * kWidth, kWidth, rows);
                top += rows;
            }
            ASSERT_EQ(banded, whole);
            ASSERT_EQ(bandedAndCut, whole);
        }
    }
}

void expectSameSteps(const LineSteps &a, const LineSteps &b)
{
    EXPECT_EQ(a.xMajor, b.xMajor);
    EXPECT_EQ(a.weight, b.weight);
    EXPECT_EQ(a.count, b.count);
    EXPECT_EQ(a.major, b.major);
    EXPECT_EQ(a.minor, b.minor);
    EXPECT_EQ(a.sign, b.sign);
    EXPECT_EQ(a.remainder, b.remainder);
    EXPECT_EQ(a.twoRise, b.twoRise);
    EXPECT_EQ(a.twoLength, b.twoLength);
    EXPECT_EQ(a.lastMinor, b.lastMinor);
    EXPECT_EQ(a.wholeAcross, b.wholeAcross);
}

// The short way for lines on the surface gives lineSteps's steps, and it
// takes every line whose ends' bands reach the last column and row but no
// line that reaches past an edge. On 23 x 17 device pixels.
TEST(LineRaster, StepsWithinAreLineStepsForLinesOnTheSurface)
{
    constexpr int kWidth = 23;
    constexpr int kHeight = 17;
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        double ratio;
        float x1, y1, x2, y2;
        bool within;
    };
    // The extremes that still fit, on ties of the rounding where a ratio
    // has them, and the same a step past.
    const Case cases[] = {
        {1.0, 0, 0, 22, 16, true},       {1.0, 22, 16, 0, 0, true},     {1.0, 22, 16, 22, 16, true},
        {1.0, 0, 0, 23, 16, false},      {1.0, 0, -1, 5, 5, false},     {1.0, 22.5f, 3, 4, 4, true},
        {1.0, 22.51f, 3, 4, 4, false},   {1.0, -0.5f, 3, 4, 4, true},   {1.0, kNaN, 3, 4, 4, false},
        {1.5, 0, 0, 14, 10, true},       {1.5, 14.5f, 0, 0, 0, false},  {1.5, 0, 10.5f, 0, 0, false},
        {2.0, -0.25f, 0, 10.5f, 7.5f, true}, {2.0, -0.5f, 0, 3, 3, false}, {2.0, 0, 0, 11, 7.5f, false},
        {2.0, 0, 0, 3, 8, false},        {3.0, 0, 0, 6.5f, 4.5f, true},  {3.0, 7, 0, 0, 0, false},
        {3.0, 0, 5, 0, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.ratio << ": (" << c.x1 << ", " << c.y1 << ") - (" << c.x2 << ", "
                                        << c.y2 << ")");
        const int weight = lineWeight(c.ratio);
        LineSteps steps;
        ASSERT_EQ(lineStepsWithin(c.x1, c.y1, c.x2, c.y2, c.ratio, weight, kWidth, kHeight, steps), c.within);
        if (c.within)
            expectSameSteps(steps, lineSteps(c.x1, c.y1, c.x2, c.y2, c.ratio, weight, kWidth, kHeight));
    }

    // Ends in and around the surface, many of them on halves and on the
    // edges; whichever way a line takes, its steps are the same.
    std::mt19937 engine(5);
    std::uniform_int_distribution<int> eighths(-24, (kWidth + 3) * 8);
    std::uniform_int_distribution<int> kind(0, 19);
    auto coordinate = [&] {
        switch (kind(engine)) {
        case 0: return kNaN;
        case 1: return 1e30f;
        default: return float(eighths(engine)) / 8;
        }
    };
    for (double ratio : {1.0, 1.25, 1.5, 2.0, 3.0}) {
        SCOPED_TRACE(ratio);
        const int weight = lineWeight(ratio);
        int taken = 0;
        for (int i = 0; i < 5000; ++i) {
            const float x1 = coordinate() / float(ratio), y1 = coordinate() / float(ratio);
            const float x2 = coordinate() / float(ratio), y2 = coordinate() / float(ratio);
            LineSteps steps;
            if (!lineStepsWithin(x1, y1, x2, y2, ratio, weight, kWidth, kHeight, steps))
                continue;
            ++taken;
            SCOPED_TRACE(testing::Message() << "(" << x1 << ", " << y1 << ") - (" << x2 << ", " << y2 << ")");
            const LineSteps full = lineSteps(x1, y1, x2, y2, ratio, weight, kWidth, kHeight);
            expectSameSteps(steps, full);
            ASSERT_TRUE(steps.wholeAcross);
            expectWithin(steps, kWidth, kHeight);
        }
        EXPECT_GT(taken, 200);
    }
}

} // namespace
} // namespace dedurovaz
