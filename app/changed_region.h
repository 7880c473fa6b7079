#pragma once

#include <QRect>
#include <QRegion>

namespace dedurovaz {

struct FigureSet;

// The part of the surface that a frame changed: the boxes around each
// figure's old and new vertices, clipped to the given bounds, so that a
// host presents only what the frame drew and erased. A vertex that is not
// a finite number gives the whole of the bounds.
QRegion changedRegion(const FigureSet &figures, const QRect &bounds);

} // namespace dedurovaz
