/*
 * Compares the conversion of 32-bit pixels to planar YUV 4:2:0 with the BT.709 formula worked out
 * in doubles. The first test builds pictures of several sizes with padded rows, converts them, and
 * recomputes each luma sample from its pixel and each chroma sample from its block of two by two.
 * The second pins whole-number results for plain colours, so it does not depend on the formula
 * written here.
 */
#include "platform/video/yuv_conversion.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace dedurovaz {
namespace {

// BT.709 in the limited range, in doubles.
struct Exact {
    double y, u, v;
};
// The channels run from 0 to 255. The divisors 1.8556 and 1.5748 are 2 * (1 - 0.0722) and 2 * (1 -
// 0.2126), which keeps the colour differences within 128 plus or minus 112. Pure blue gives y = 16
// + 219 * 0.0722 = 31.8, u = 128 + 112 = 240 and v = 128 - 10.3 = 117.7.
Exact exactOf(double red, double green, double blue)
{
    const double luma = 0.2126 * red + 0.7152 * green + 0.0722 * blue;
    return {16 + 219 * luma / 255, 128 + 224 * (blue - luma) / (255 * 1.8556),
            128 + 224 * (red - luma) / (255 * 1.5748)};
}

int redOf(std::uint32_t pixel) { return int((pixel >> 16) & 0xFF); }
int greenOf(std::uint32_t pixel) { return int((pixel >> 8) & 0xFF); }
int blueOf(std::uint32_t pixel) { return int(pixel & 0xFF); }

// Every sample of pictures of odd and even sides, against the exact value
// of its pixel or of the mean of its block (a last column or row counted
// twice): within half a step, and so the nearest step.
TEST(YuvConversion, EachSampleIsTheNearestStepOfTheExactValue)
{
    struct Case {
        const char *name;
        int width, height;
    };
    const Case cases[] = {{"even", 6, 4}, {"odd width", 5, 4}, {"odd height", 6, 3}, {"one pixel", 1, 1},
                          {"wider than a vector", 37, 5}};
    const std::uint32_t colours[] = {0xFF000000, 0xFFFFFFFF, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF,
                                     0xFF400040, 0xFF38F0A1, 0xFF808080, 0xFFC8FF38, 0xFF123456};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The three spare pixels at the end of each row keep the filler colour, which is not among
        // the test colours, so a conversion that took the width for the stride would read wrong
        // pixels.
        const int stride = c.width + 3; // rows apart in memory
        std::vector<std::uint32_t> pixels(std::size_t(stride) * std::size_t(c.height), 0xFFABCDEF);
        // Steps of 7 through ten colours visit all of them before repeating: a row starts 0, 7, 4,
        // 1. The next row starts 3 further on, so neighbours in both directions differ.
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                pixels[std::size_t(y * stride + x)] = colours[std::size_t(x * 7 + y * 3) % std::size(colours)];
        // Rounded up, so that an odd last column or row still gets a chroma sample: 5 columns give
        // 3, and 1 gives 1.
        const int chromaWidth = (c.width + 1) / 2;
        const int chromaHeight = (c.height + 1) / 2;
        std::vector<std::uint8_t> luma(std::size_t(c.width * c.height)), u(std::size_t(chromaWidth * chromaHeight)),
            v(u.size());
        convertToYuv420(pixels.data(), stride, c.width, c.height,
                        {luma.data(), c.width, u.data(), chromaWidth, v.data(), chromaWidth});
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                const std::uint32_t pixel = pixels[std::size_t(y * stride + x)];
                const Exact exact = exactOf(redOf(pixel), greenOf(pixel), blueOf(pixel));
                EXPECT_LE(std::abs(luma[std::size_t(y * c.width + x)] - exact.y), 0.5) << "luma at " << x << "," << y;
            }
        }
        for (int y = 0; y < chromaHeight; ++y) {
            for (int x = 0; x < chromaWidth; ++x) {
                double red = 0, green = 0, blue = 0;
                for (int dy = 0; dy < 2; ++dy) {
                    for (int dx = 0; dx < 2; ++dx) {
                        // With a width of 5, chroma column 2 covers pixels 4 and 5; 5 is clamped
                        // to 4. In the one-pixel picture all four reads land on the same pixel.
                        const int px = std::min(2 * x + dx, c.width - 1);
                        const int py = std::min(2 * y + dy, c.height - 1);
                        const std::uint32_t pixel = pixels[std::size_t(py * stride + px)];
                        red += redOf(pixel) / 4.0;
                        green += greenOf(pixel) / 4.0;
                        blue += blueOf(pixel) / 4.0;
                    }
                }
                const Exact exact = exactOf(red, green, blue);
                EXPECT_LE(std::abs(u[std::size_t(y * chromaWidth + x)] - exact.u), 0.5) << "u at " << x << "," << y;
                EXPECT_LE(std::abs(v[std::size_t(y * chromaWidth + x)] - exact.v), 0.5) << "v at " << x << "," << y;
            }
        }
    }
}

// The ends of the range: black and white, and the most saturated blue and
// red, at the limits the limited range sets.
TEST(YuvConversion, TheRangeIsTheLimitedOne)
{
    struct Case {
        const char *name;
        std::uint32_t pixel;
        int y, u, v;
    };
    // Red, for example: y = 16 + 219 * 0.2126 = 62.6, u = 128 - 25.7 = 102.3 and v = 128 + 112 =
    // 240, each rounded to the nearest whole number.
    const Case cases[] = {
        {"black", 0xFF000000, 16, 128, 128},
        {"white", 0xFFFFFFFF, 235, 128, 128},
        {"blue", 0xFF0000FF, 32, 240, 118},
        {"red", 0xFFFF0000, 63, 102, 240},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Four equal pixels make one chroma block, so averaging cannot change the colour and one u
        // and one v are enough.
        std::vector<std::uint32_t> pixels(4, c.pixel);
        std::uint8_t luma[4] = {}, u = 0, v = 0;
        convertToYuv420(pixels.data(), 2, 2, 2, {luma, 2, &u, 1, &v, 1});
        for (const std::uint8_t sample : luma)
            EXPECT_EQ(sample, c.y);
        EXPECT_EQ(u, c.u);
        EXPECT_EQ(v, c.v);
    }
}

} // namespace
} // namespace dedurovaz
