/*
 * Works out the area a frame has touched as a union of one box per figure. Each box is a running
 * minimum and maximum over the figure's vertices in vert and then oldvert, rounded outwards,
 * clipped to the bounds and collected for regionOf. Figures and vertices are counted from 1.
 */
#include "app/changed_region.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "engine/figure_set.h"
#include "platform/draw/box_region.h"

namespace dedurovaz {

QRegion changedRegion(const FigureSet &figures, const QRect &bounds)
{
    std::vector<QRect> boxes;
    const int figs = heldFigureCount(figures.figs);
    for (int i = 1; i <= figs; ++i) {
        const int npts = heldPointCount(figures.npts[i]);
        float left = 0, top = 0, right = 0, bottom = 0;
        bool first = true;
        for (const VertexArray *vertices : {&figures.vert, &figures.oldvert}) {
            for (int v = 1; v <= npts; ++v) {
                const float x = (*vertices)[i][kX][v];
                const float y = (*vertices)[i][kY][v];
                if (!std::isfinite(x) || !std::isfinite(y))
                    return QRegion(bounds);
                left = first ? x : std::min(left, x);
                right = first ? x : std::max(right, x);
                top = first ? y : std::min(top, y);
                bottom = first ? y : std::max(bottom, y);
                first = false;
            }
        }
        // Without held points neither array gave a vertex, and the zeros in left to bottom are not
        // a place.
        if (first)
            continue;
        // Clamped before the conversion, so far-off vertices cannot
        // overflow an int; one pixel of margin covers the rounding of the
        // endpoints.
        const auto toInt = [](float value) { return static_cast<int>(std::clamp(value, -1.0e6F, 1.0e6F)); };
        // A left edge of 10.4 becomes 9 and a right edge of 20.2 becomes 22, both columns
        // included.
        const QRect box(QPoint(toInt(std::floor(left)) - 1, toInt(std::floor(top)) - 1),
                        QPoint(toInt(std::ceil(right)) + 1, toInt(std::ceil(bottom)) + 1));
        boxes.push_back(box.intersected(bounds));
    }
    return regionOf(std::move(boxes));
}

} // namespace dedurovaz
