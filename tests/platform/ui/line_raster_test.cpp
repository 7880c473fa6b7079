#include "platform/ui/line_raster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace dedurovaz {
namespace {

// A line's steps cut into bands of rows and drawn band by band on each
// band alone give the pixels of the whole line, in every band; and where a
// band's steps say every band pixel is within the band, each is.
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
            std::vector<std::uint8_t> whole(kWidth * kHeight, 0), banded(kWidth * kHeight, 0);
            drawStepsPlainly(steps, whole.data(), kWidth, kWidth, kHeight, std::uint8_t(1));
            // Bands of 1 to 20 rows, some of them a single row.
            for (int top = 0; top < kHeight;) {
                const int rows = std::min(kHeight - top, 1 + int(engine() % 20));
                const LineSteps band = bandSteps(steps, top, rows, kWidth);
                std::uint8_t *bits = banded.data() + top * kWidth;
                drawStepsPlainly(band, bits, kWidth, kWidth, rows, std::uint8_t(1));
                if (band.count > 0 && band.wholeAcross) {
                    // The loops that test nothing would write exactly these.
                    std::int64_t major = band.major, minor = band.minor, remainder = band.remainder;
                    for (std::int64_t n = 0; n < band.count; ++n) {
                        for (int k = 0; k < weight; ++k) {
                            const std::int64_t px = band.xMajor ? major : minor + k;
                            const std::int64_t py = band.xMajor ? minor + k : major;
                            ASSERT_TRUE(px >= 0 && px < kWidth && py >= 0 && py < rows)
                                << px << ", " << py << " in the band at " << top;
                        }
                        ++major;
                        remainder += band.twoRise;
                        if (remainder >= band.twoLength) {
                            remainder -= band.twoLength;
                            minor += band.sign;
                        }
                    }
                }
                top += rows;
            }
            ASSERT_EQ(banded, whole);
        }
    }
}

} // namespace
} // namespace dedurovaz
