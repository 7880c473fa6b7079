/*
 * Turns the row-to-row differences into band edges. One pass sums the writes of all rows, a second
 * walks the rows again and sets an edge where each share is reached, and a last one moves edges so
 * that no band is empty.
 */
#include "platform/draw/band_plan.h"

#include <algorithm>
#include <cassert>
#include <cstddef>

namespace dedurovaz {

BandPlan planBands(std::span<const double> rowSteps, int height, int bands)
{
    assert(bands >= 1 && bands <= kMaxBands && "a band for each worker, 1 to kMaxBands");
    assert(rowSteps.size() >= std::size_t(std::max(height, 0)) && "a step for each row");
    BandPlan plan;
    if (height <= 0)
        return plan;
    plan.count = std::min(bands, height);
    const int count = plan.count;
    auto &edges = plan.edges;
    edges[std::size_t(count)] = height;
    // Band edges where the running total of the writes reaches each band's
    // share.
    double total = 0;
    double density = 0;
    for (int row = 0; row < height; ++row) {
        density += rowSteps[std::size_t(row)];
        total += density;
    }
    double reached = 0;
    density = 0;
    int band = 1;
    for (int row = 0; row < height && band < count; ++row) {
        density += rowSteps[std::size_t(row)];
        reached += density;
        // One heavy row can complete several shares. Rows writing 8, 1, 1, 2 in three bands have
        // shares ending at 4 and 8, so row 0 sets edges 1 and 2 both to 1; the clamp below moves
        // edge 2 to 2.
        while (band < count && reached >= total * band / count)
            edges[std::size_t(band++)] = row + 1;
    }
    for (; band < count; ++band)
        edges[std::size_t(band)] = height;
    // Every band at least one row.
    for (band = 1; band < count; ++band)
        edges[std::size_t(band)] =
            std::clamp(edges[std::size_t(band)], edges[std::size_t(band) - 1] + 1, height - (count - band));
    return plan;
}

} // namespace dedurovaz
