#include "platform/draw/box_region.h"

#include "platform/draw/surface_image.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace dedurovaz {

QRegion regionOf(std::vector<QRect> boxes)
{
    boxes.erase(std::remove_if(boxes.begin(), boxes.end(), [](const QRect &box) { return box.isEmpty(); }),
                boxes.end());
    if (boxes.size() <= 1)
        return boxes.empty() ? QRegion() : QRegion(boxes.front());

    // The rows where a box begins or ends cut the region into bands; within
    // a band every box that covers it gives the same span across.
    std::vector<int> edges;
    edges.reserve(2 * boxes.size());
    for (const QRect &box : boxes) {
        edges.push_back(box.top());
        edges.push_back(box.bottom() + 1);
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    std::sort(boxes.begin(), boxes.end(), [](const QRect &a, const QRect &b) { return a.left() < b.left(); });

    // A region's rectangles go by bands from the top, each band's from the
    // left, apart from one another; a band with the same spans as the one
    // right above it is part of that one.
    std::vector<QRect> rects;
    std::size_t lastBand = 0; // where the band above begins in rects
    std::vector<QRect> spans;
    for (std::size_t e = 0; e + 1 < edges.size(); ++e) {
        const int top = edges[e];
        const int bottom = edges[e + 1] - 1;
        spans.clear();
        for (const QRect &box : boxes) {
            if (box.top() > top || box.bottom() < bottom)
                continue;
            if (!spans.empty() && box.left() <= spans.back().right() + 1)
                spans.back().setRight(std::max(spans.back().right(), box.right()));
            else
                spans.push_back(QRect(box.left(), top, box.width(), bottom - top + 1));
        }
        if (spans.empty())
            continue;
        const std::size_t above = rects.size() - lastBand;
        const bool same = !rects.empty() && above == spans.size() && rects.back().bottom() + 1 == top
            && std::equal(spans.begin(), spans.end(), rects.begin() + std::ptrdiff_t(lastBand),
                          [](const QRect &a, const QRect &b) { return a.left() == b.left() && a.right() == b.right(); });
        if (same) {
            for (std::size_t k = lastBand; k < rects.size(); ++k)
                rects[k].setBottom(bottom);
        } else {
            lastBand = rects.size();
            rects.insert(rects.end(), spans.begin(), spans.end());
        }
    }
    QRegion region;
    region.setRects(rects.data(), int(rects.size()));
    return region;
}

QRegion deviceRegion(const QRegion &logical, double ratio)
{
    if (ratio == 1.0)
        return logical;
    // At a whole ratio the rectangles scaled stay apart and in the order of
    // a region's rectangles, so they make one at once; at another the
    // rounding out may make them overlap.
    if (ratio == std::floor(ratio)) {
        std::vector<QRect> rects;
        rects.reserve(std::size_t(logical.rectCount()));
        for (const QRect &rect : logical)
            rects.push_back(deviceArea(rect, ratio));
        QRegion device;
        device.setRects(rects.data(), int(rects.size()));
        return device;
    }
    QRegion device;
    for (const QRect &rect : logical)
        device += deviceArea(rect, ratio);
    return device;
}

} // namespace dedurovaz
