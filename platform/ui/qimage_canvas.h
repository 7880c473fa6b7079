#pragma once

#include "platform/runtime/canvas.h"

#include <QImage>
#include <QSize>

namespace dedurovaz {

// The drawing surface held in memory: a QImage of 32-bit RGB pixels that the
// canvas owns and that the window shows. Lines are rasterised straight into
// the image's scanlines.
//
// What a line sets, exactly:
// - Each endpoint is rounded to the nearest whole pixel, a half going to the
//   even neighbour (2.5 -> 2, 3.5 -> 4, -0.5 -> 0), as everywhere in the
//   program. A line with a NaN or infinite coordinate is not drawn.
// - Along the major axis (x when |dx| >= |dy|, otherwise y) every column from
//   one endpoint to the other gets exactly one pixel: the one nearest to the
//   ideal line through the two rounded endpoints. When the line passes exactly
//   half-way between two pixels, the one with the smaller minor coordinate is
//   taken (the upper one of a shallow line, the left one of a steep one).
// - The pixels therefore depend only on the two endpoints, not on which one is
//   given first, so an erase in the background colour removes exactly what
//   the draw set. Both endpoints are drawn; a line whose endpoints round to
//   the same pixel draws that pixel.
// - Clipping to the surface is exact: the visible pixels are those of the
//   whole line, and only they are visited, so a line far off the surface
//   costs nothing. Coordinates beyond 2^60 pixels are first cut back to that
//   range in floating point, where a float no longer resolves whole pixels.
class QImageCanvas final : public Canvas {
public:
    // A surface of the given size filled with the background colour.
    QImageCanvas(QSize size, Colour backColor);

    double scaleWidth() const override;
    double scaleHeight() const override;
    Colour backColor() const override;
    void clear() override;
    void line(float x1, float y1, float x2, float y2, Colour colour) override;

    // Changes the colour that clear() and the area added by resize() use;
    // the pixels already there stay as they are.
    void setBackColor(Colour colour);

    // A new size (negative sides count as 0). The old pixels stay at the top
    // left; the area that was not there before gets the background colour.
    void resize(QSize size);

    const QImage &image() const { return image_; }
    // For drawing with QPainter (text) straight onto the surface.
    QImage &image() { return image_; }

private:
    Colour backColor_ = 0;
    QImage image_;
};

// The RGB32 pixel value (0xFFRRGGBB) of a packed colour.
QRgb pixelOf(Colour colour);

} // namespace dedurovaz
