#pragma once

#include <array>
#include <span>

namespace dedurovaz {

// The most bands a frame is cut into: one for each drawing worker.
inline constexpr int kMaxBands = 16;

// A frame's surface cut into bands of whole rows: band b holds the rows
// edges[b] .. edges[b + 1] - 1, with edges[0] = 0 and edges[count] = the
// surface's height.
struct BandPlan {
    int count = 0;
    std::array<int, kMaxBands + 1> edges{};
};

// The rows of a surface height rows high cut into at most bands bands (1 to
// kMaxBands), each with an equal share of the frame's pixel writes, as near
// as whole rows allow. The writes are given by row, as differences from one
// row to the next: row r gets rowSteps[0] + ... + rowSteps[r] (a line spread
// over rows top .. bottom adds its share to rowSteps[top] and takes it away
// at rowSteps[bottom + 1]). Every band holds at least one row, so there are
// never more bands than rows; a surface with no rows has none.
BandPlan planBands(std::span<const double> rowSteps, int height, int bands);

} // namespace dedurovaz
