#pragma once

#include "platform/runtime/canvas.h"
#include "platform/ui/palette_plane.h"
#include "platform/ui/surface_image.h"

#include <QImage>
#include <QRect>
#include <QSize>

#include <cstddef>

namespace dedurovaz {

// The drawing surface held in memory, as the window shows it: a QImage of
// 32-bit RGB pixels at devicePixelRatio device pixels to a logical one,
// with the geometry of SurfaceImage (the bound of kMaxDeviceSide device
// pixels a side, what a resize and a new ratio keep). The engine works in
// logical pixels: the size it reads (scaleWidth, scaleHeight) is the
// bounded one, so figures bounce within what is drawn. Lines follow the
// rule of platform/ui/line_raster.h: their pixels are exactly those that
// PlainCanvas sets drawing each line one pixel at a time, and a frame's
// thousands of lines cost a fraction of that.
//
// Lines need not reach the image at once. Reading the image brings it up
// to date: image() everywhere, imageWithin() over a part (where QPainter
// may then draw, under the lines drawn before and over nothing drawn
// after). compose() gives the picture over a part without bringing the
// image up to date, and reads only what a repaint must: it is what the
// window copies to the screen.
class QImageCanvas final : public Canvas {
public:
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
    double devicePixelRatio() const { return surface_.devicePixelRatio(); }
    // Device pixels across a line: round(ratio), at least 1.
    int lineWeight() const { return surface_.lineWeight(); }

    // The logical size of the surface: the one asked for, within the bound.
    QSize size() const { return surface_.size(); }
    // The image's size in device pixels.
    QSize deviceSize() const { return surface_.image().size(); }

    // The whole image in device pixels, carrying the ratio, brought up to
    // date.
    const QImage &image();
    // The image brought up to date within the given logical area only, for
    // reading it there or drawing on it there with QPainter (text).
    // Elsewhere it may lag behind.
    QImage &imageWithin(const QRect &area);

    // The picture over a rectangle of device pixels within the image,
    // written to out row by row, stride pixels from one row to the next.
    void compose(const QRect &device, QRgb *out, std::ptrdiff_t stride) const;

private:
    void rebuild();
    void settle(const QRect &device);

    SurfaceImage surface_;
    PalettePlane plane_;
    // Device pixels where the image may differ from the last clear's
    // background.
    QRect written_;
};

} // namespace dedurovaz
