#pragma once

#include "platform/runtime/colour.h"
#include "platform/draw/line_raster.h"

#include <QImage>
#include <QRect>
#include <QSize>

namespace dedurovaz {

// The most device pixels on a side of the drawing surface: an 8K screen's
// width, and twice a 4K screen's. Whatever size is asked for, the surface
// holds no more (256 MiB of 32-bit pixels at most).
inline constexpr int kMaxDeviceSide = 8192;

// The most logical pixels on a side of the surface at a ratio of device
// pixels to logical ones, taken as the surface takes it (below).
int largestLogicalSide(double ratio);

// The RGB32 pixel value (0xFFRRGGBB) of a packed colour.
QRgb pixelOf(Colour colour);

// The device pixels that a logical area covers, in part or whole, at a ratio.
QRect deviceArea(const QRect &area, double ratio);

// The drawing surface's image and its geometry, as every canvas that keeps
// the surface in memory holds it: a QImage of 32-bit RGB pixels at
// devicePixelRatio device pixels to a logical one, carrying that ratio. A
// ratio that is not a positive number counts as 1. The logical size is the
// one asked for, within kMaxDeviceSide device pixels on a side. A resize
// keeps the old pixels at the top left and fills the new area with the
// background colour; a new ratio makes the image again with the old
// picture scaled into it, pixel by nearest pixel, so it keeps its colours.
// If the image cannot be made (no memory), it is null, 0 x 0 device pixels,
// and nothing is drawn.
class SurfaceImage {
public:
    SurfaceImage(QSize size, Colour backColor, double devicePixelRatio);

    Colour backColor() const { return backColor_; }
    // The colour that fill() and the area added by resize() use.
    void setBackColor(Colour colour) { backColor_ = colour; }
    void fill();

    // The logical size: the one asked for (negative sides count as 0),
    // within the bound.
    QSize size() const { return size_; }
    void resize(QSize size);
    void setDevicePixelRatio(double ratio);
    double devicePixelRatio() const { return ratio_; }
    // Device pixels across a line: round(ratio), at least 1.
    int lineWeight() const { return weight_; }

    // The image's size in device pixels.
    int deviceWidth() const { return deviceWidth_; }
    int deviceHeight() const { return deviceHeight_; }

    // The visible steps of a line given in logical pixels.
    LineSteps lineSteps(float x1, float y1, float x2, float y2) const
    {
        return dedurovaz::lineSteps(x1, y1, x2, y2, ratio_, weight_, deviceWidth_, deviceHeight_);
    }

    QImage &image() { return image_; }
    const QImage &image() const { return image_; }

private:
    void rebuild(QSize size, double ratio);

    Colour backColor_ = 0;
    double ratio_ = 1.0;
    int weight_ = 1;
    QSize requested_;
    QSize size_;
    QImage image_;
    // The image's size, read for every line.
    int deviceWidth_ = 0;
    int deviceHeight_ = 0;
};

} // namespace dedurovaz
