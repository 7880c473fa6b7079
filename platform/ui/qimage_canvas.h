#pragma once

#include "platform/runtime/canvas.h"

#include <QImage>
#include <QSize>

namespace dedurovaz {

// The drawing surface held in memory: a QImage of 32-bit RGB pixels that the
// canvas owns and that the window shows. The program works in logical
// pixels; the image holds devicePixelRatio device pixels to each of them
// (and carries that ratio, so that QPainter draws text on it at device
// resolution). Lines are rasterised straight into the image's scanlines by
// the rule of platform/ui/line_raster.h: at ratio 1 each is the one-pixel
// line of the nearest pixels between its rounded ends, at higher ratios a
// band round(ratio) device pixels wide whose steps are device pixels.
//
// The surface's memory is bounded: a side holds at most kMaxDeviceSide
// device pixels (256 MiB for the whole image), whatever size is asked for.
// The size the engine reads (scaleWidth, scaleHeight) is the bounded one, in
// logical pixels, so figures bounce within what is drawn.
class QImageCanvas final : public Canvas {
public:
    // The most device pixels on a side of the image: an 8K screen's width,
    // and twice a 4K screen's.
    static constexpr int kMaxDeviceSide = 8192;

    // Which loop sets a line's pixels: the fast one, or the plain loop that
    // sets one pixel at a time and tests each against the surface; both set
    // the same pixels.
    enum class Drawing { Fast, Plain };

    // A surface of the given logical size filled with the background colour.
    // A ratio that is not a positive number counts as 1.
    QImageCanvas(QSize size, Colour backColor, double devicePixelRatio = 1.0);

    double scaleWidth() const override;
    double scaleHeight() const override;
    Colour backColor() const override;
    void clear() override;
    void line(float x1, float y1, float x2, float y2, Colour colour) override;

    // Changes the colour that clear() and the area added by resize() use;
    // the pixels already there stay as they are.
    void setBackColor(Colour colour);

    // A new logical size (negative sides count as 0), bounded as above. The
    // old pixels stay at the top left; the area that was not there before
    // gets the background colour.
    void resize(QSize size);

    // A new ratio (the window moved to another screen): the image is made
    // again at the new resolution with the old picture scaled into it, pixel
    // by nearest pixel, so that it keeps its colours.
    void setDevicePixelRatio(double ratio);
    double devicePixelRatio() const { return ratio_; }
    // Device pixels across a line: round(ratio), at least 1.
    int lineWeight() const { return weight_; }

    // The logical size of the surface: the one asked for, within the bound.
    QSize size() const { return size_; }

    void setDrawing(Drawing drawing) { drawing_ = drawing; }

    // The image in device pixels, carrying the ratio.
    const QImage &image() const { return image_; }
    // For drawing with QPainter (text) straight onto the surface.
    QImage &image() { return image_; }

private:
    void rebuild(QSize size, double ratio);

    Colour backColor_ = 0;
    double ratio_ = 1.0;
    int weight_ = 1;
    Drawing drawing_ = Drawing::Fast;
    QSize requested_;
    QSize size_;
    QImage image_;
};

// The RGB32 pixel value (0xFFRRGGBB) of a packed colour.
QRgb pixelOf(Colour colour);

} // namespace dedurovaz
