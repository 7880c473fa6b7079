#include "platform/draw/surface_image.h"

#include <limits>

#include <gtest/gtest.h>

namespace dedurovaz {
namespace {

// Whatever ratio the screen reports, the window's bound and the image stay
// whole numbers of pixels within the surface's bound.
TEST(SurfaceImageTest, AnyRatioGivesABoundedSurface)
{
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    struct Case {
        const char *name;
        double ratio;
        int largestSide;
        int deviceSide; // of an image asked for at 100 x 100
    };
    const Case cases[] = {
        {"1", 1, 8192, 100},
        {"2", 2, 4096, 200},
        {"1.5", 1.5, 5461, 150},
        {"3", 3, 2730, 300},
        {"0 counts as 1", 0, 8192, 100},
        {"-1 counts as 1", -1, 8192, 100},
        {"not a number counts as 1", std::numeric_limits<double>::quiet_NaN(), 8192, 100},
        {"infinity counts as 1", kInfinity, 8192, 100},
        {"minus infinity counts as 1", -kInfinity, 8192, 100},
        {"1e9 is held at 64", 1e9, 128, 6400},
        {"0.001 is held at 1/64", 0.001, 8192 * 64, 2},
        {"the smallest double is held at 1/64", std::numeric_limits<double>::denorm_min(), 8192 * 64, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(largestLogicalSide(c.ratio), c.largestSide);
        const SurfaceImage image(QSize(100, 100), rgb(64, 0, 64), c.ratio);
        EXPECT_EQ(image.deviceWidth(), c.deviceSide);
        EXPECT_EQ(image.deviceHeight(), c.deviceSide);
    }
}

} // namespace
} // namespace dedurovaz
