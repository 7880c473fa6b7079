#pragma once

#include <QColor>
#include <QImage>
#include <QRect>

namespace dedurovaz {

// How many pixels of the image's area have exactly the given colour.
inline int pixelsOf(const QImage &image, const QRect &area, const QColor &colour)
{
    int count = 0;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            count += image.pixelColor(x, y) == colour ? 1 : 0;
    return count;
}

} // namespace dedurovaz
