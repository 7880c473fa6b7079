#pragma once

#include <QRect>
#include <QRegion>

#include <vector>

namespace dedurovaz {

// Regions that a frame presents, made in one pass: the same QRegion as
// uniting rectangles one at a time gives, at a fraction of the cost.

// The union of a frame's boxes (which may overlap, touch or be empty) as
// the region QRegion would make of them one by one, but built at once:
// united one at a time, each box costs as much as the region so far, in
// memory taken and copied, and a frame of many boxes spends more on that
// than on some of its drawing.
QRegion regionOf(std::vector<QRect> boxes);

// The device pixels that a region of logical ones covers, in part or
// whole, at a ratio: the union of deviceArea() of its rectangles (at a
// whole ratio, the rectangles scaled).
QRegion deviceRegion(const QRegion &logical, double ratio);

} // namespace dedurovaz
