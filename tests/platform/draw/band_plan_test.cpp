#include "platform/draw/band_plan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace dedurovaz {
namespace {

// Row differences for writes spread evenly over rows top .. bottom.
void spread(std::vector<double> &steps, int top, int bottom, double writes)
{
    const double perRow = writes / (bottom - top + 1);
    steps[std::size_t(top)] += perRow;
    steps[std::size_t(bottom) + 1] -= perRow;
}

// The writes in rows first .. last - 1 of a plan's rows.
double writesWithin(const std::vector<double> &steps, int first, int last)
{
    double density = 0;
    double sum = 0;
    for (int row = 0; row < last; ++row) {
        density += steps[std::size_t(row)];
        if (row >= first)
            sum += density;
    }
    return sum;
}

// The plan covers every row once, in order, each band at least one row; no
// more bands than rows, and none for a surface without rows.
TEST(BandPlan, CutsEveryRowIntoOrderedBands)
{
    struct Case {
        const char *name;
        int height;
        int bands;
        int writeTop;
        int writeBottom;
        int expectedCount;
    };
    const Case cases[] = {
        {"one band", 100, 1, 0, 99, 1},
        {"as many bands as rows", 8, 8, 0, 7, 8},
        {"more bands than rows", 3, 8, 0, 2, 3},
        {"one row", 1, 5, 0, 0, 1},
        {"all writes in the first row", 500, 8, 0, 0, 8},
        {"all writes in the last row", 500, 8, 499, 499, 8},
        {"writes in a middle stretch", 1080, 6, 400, 420, 6},
        {"the most bands", 4320, kMaxBands, 0, 4319, kMaxBands},
        {"no rows", 0, 4, -1, -1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> steps(std::size_t(c.height) + 1, 0.0);
        if (c.writeTop >= 0)
            spread(steps, c.writeTop, c.writeBottom, 1000.0);
        const BandPlan plan = planBands(steps, c.height, c.bands);
        ASSERT_EQ(plan.count, c.expectedCount);
        if (plan.count == 0)
            continue;
        EXPECT_EQ(plan.edges[0], 0);
        EXPECT_EQ(plan.edges[std::size_t(plan.count)], c.height);
        for (int band = 0; band < plan.count; ++band)
            EXPECT_LT(plan.edges[std::size_t(band)], plan.edges[std::size_t(band) + 1]) << band;
    }
}

// Each band gets an equal share of the writes, within the writes of the
// row where its edge falls, however they lie over the rows.
TEST(BandPlan, SharesTheWritesEqually)
{
    struct Load {
        int top;
        int bottom;
        double writes;
    };
    struct Case {
        const char *name;
        int height;
        int bands;
        std::vector<Load> loads;
    };
    const Case cases[] = {
        {"even over the surface", 1080, 4, {{0, 1079, 1e6}}},
        {"heavy top, light bottom", 1080, 8, {{0, 200, 9e5}, {201, 1079, 1e5}}},
        {"overlapping lines", 2160, 7, {{100, 1500, 3e5}, {800, 900, 4e5}, {1200, 2159, 2e5}}},
        {"the most bands over an 8K screen", 4320, kMaxBands, {{0, 4319, 1e8}, {1000, 3000, 5e7}}},
        {"two far stretches", 1000, 3, {{10, 30, 5e4}, {900, 990, 5e4}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> steps(std::size_t(c.height) + 1, 0.0);
        double total = 0;
        double heaviestRow = 0;
        for (const Load &load : c.loads) {
            spread(steps, load.top, load.bottom, load.writes);
            total += load.writes;
        }
        for (int row = 0; row < c.height; ++row)
            heaviestRow = std::max(heaviestRow, writesWithin(steps, row, row + 1));
        const BandPlan plan = planBands(steps, c.height, c.bands);
        ASSERT_EQ(plan.count, c.bands);
        for (int band = 0; band < plan.count; ++band) {
            const double share =
                writesWithin(steps, plan.edges[std::size_t(band)], plan.edges[std::size_t(band) + 1]);
            EXPECT_NEAR(share, total / c.bands, 2 * heaviestRow + 1e-6) << band;
        }
    }
}

} // namespace
} // namespace dedurovaz
