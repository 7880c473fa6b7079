/*
 * Checks regionOf and deviceRegion against reference regions that QRegion builds by adding one
 * rectangle at a time. Both sides are flattened by rectsOf and compared as lists, first for
 * hand-picked boxes, then for random ones. The last test scales random logical regions by several
 * ratios. The random engines have fixed seeds, so a failing round comes up again on a rerun.
 */
#include "platform/draw/box_region.h"

#include "platform/draw/surface_image.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace dedurovaz {
namespace {

// The region QRegion makes of the boxes united one by one.
QRegion unitedOneByOne(const std::vector<QRect> &boxes)
{
    QRegion region;
    for (const QRect &box : boxes)
        region += box;
    return region;
}

// Keeps the region's own order, so a comparison also fails when the same pixels are split into
// different rectangles.
std::vector<QRect> rectsOf(const QRegion &region)
{
    return std::vector<QRect>(region.begin(), region.end());
}

TEST(BoxRegion, IsTheRegionOfTheBoxesUnitedOneByOne)
{
    // Boxes without area must add nothing, such as QRect(1, 1, 0, 9) with its width of 0. A box of
    // rows 0 to 9 and one from row 12 must stay apart, as rows 10 and 11 are uncovered.
    const std::vector<std::vector<QRect>> cases = {
        {},
        {QRect()},
        {QRect(3, 4, 5, 6)},
        {QRect(), QRect(3, 4, 5, 6), QRect(1, 1, 0, 9)},
        // Side by side, one above the other, one in another, the same twice.
        {QRect(0, 0, 10, 10), QRect(10, 0, 5, 10)},
        {QRect(0, 0, 10, 10), QRect(0, 10, 10, 4)},
        {QRect(0, 0, 10, 10), QRect(0, 12, 10, 4)},
        {QRect(0, 0, 10, 10), QRect(2, 2, 3, 3)},
        {QRect(5, 5, 8, 8), QRect(5, 5, 8, 8)},
        // Crossing, and across the origin.
        {QRect(0, 4, 20, 3), QRect(8, 0, 3, 20)},
        {QRect(-7, -3, 10, 10), QRect(-1, -9, 4, 30), QRect(2, 2, 1, 1)},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rectsOf(regionOf(cases[i])), rectsOf(unitedOneByOne(cases[i])));
    }
}

// A frame's worth of figures' boxes, many overlapping, at random.
TEST(BoxRegion, IsTheRegionOfManyBoxesAtRandom)
{
    std::mt19937 engine(11);
    auto in = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(engine); };
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        // The count may be 0 and so may a width or height, so empty lists and empty boxes come up
        // here too.
        std::vector<QRect> boxes(std::size_t(in(0, 31)));
        for (QRect &box : boxes)
            box = QRect(in(-20, 200), in(-20, 120), in(0, 90), in(0, 60));
        const QRegion region = regionOf(boxes);
        const QRegion expected = unitedOneByOne(boxes);
        ASSERT_EQ(rectsOf(region), rectsOf(expected));
        EXPECT_EQ(region, expected);
        EXPECT_EQ(region.boundingRect(), expected.boundingRect());
    }
}

TEST(BoxRegion, CoversTheDevicePixelsOfALogicalRegion)
{
    std::mt19937 engine(12);
    auto in = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(engine); };
    for (double ratio : {1.0, 2.0, 3.0, 1.25, 1.5, 2.75}) {
        SCOPED_TRACE(ratio);
        for (int round = 0; round < 50; ++round) {
            QRegion logical;
            for (int n = in(0, 12); n > 0; --n)
                logical += QRect(in(0, 300), in(0, 200), in(1, 80), in(1, 60));
            // Takes deviceArea's result for each rectangle as given: this tests how deviceRegion
            // unites the areas, not how a single one is rounded.
            QRegion expected;
            for (const QRect &rect : logical)
                expected += deviceArea(rect, ratio);
            ASSERT_EQ(rectsOf(deviceRegion(logical, ratio)), rectsOf(expected));
        }
    }
}

} // namespace
} // namespace dedurovaz
