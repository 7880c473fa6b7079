#pragma once

#include "platform/runtime/canvas.h"

#include <QImage>
#include <QRect>
#include <QSize>

#include <array>
#include <cstdint>
#include <vector>

namespace dedurovaz {

// The drawing surface held in memory: a QImage of 32-bit RGB pixels that the
// canvas owns and that the window shows. The program works in logical
// pixels; the image holds devicePixelRatio device pixels to each of them
// (and carries that ratio, so that QPainter draws text on it at device
// resolution). Lines follow the rule of platform/ui/line_raster.h: at ratio
// 1 each is the one-pixel line of the nearest pixels between its rounded
// ends, at higher ratios a band round(ratio) device pixels wide whose steps
// are device pixels.
//
// Lines are not drawn into the image itself but into a plane of one byte a
// pixel, an index into a palette of the colours in use (a run uses a few
// dozen), a quarter of the memory the lines' scattered writes must reach.
// Index 0 means "as in the image". Since clear() the image is known to hold
// the background colour outside a tracked area (the text printed on it,
// and what was moved into it from the plane), so a repaint there reads the
// plane and the palette alone, and only the rows the lines reached
// (composed()).
// Reading the image brings it up to date: image() everywhere,
// imageWithin() over a part. The pixels are exactly those that drawing each
// line straight into the image one pixel at a time gives (Drawing::Plain
// does that).
//
// The surface's memory is bounded: a side holds at most kMaxDeviceSide
// device pixels (256 MiB for the image, 64 MiB for the plane), whatever size
// is asked for. The size the engine reads (scaleWidth, scaleHeight) is the
// bounded one, in logical pixels, so figures bounce within what is drawn.
class QImageCanvas final : public Canvas {
public:
    // The most device pixels on a side of the image: an 8K screen's width,
    // and twice a 4K screen's.
    static constexpr int kMaxDeviceSide = 8192;

    // How lines reach the image: through the palette plane with the fast
    // loops, or straight into the image by the plain loop that sets one
    // pixel at a time and tests each against the surface. Both give the
    // same pixels.
    enum class Drawing { Fast, Plain };

    // A surface of the given logical size filled with the background colour.
    // A ratio that is not a positive number counts as 1.
    QImageCanvas(QSize size, Colour backColor, double devicePixelRatio = 1.0,
                 Drawing drawing = Drawing::Fast);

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

    // The whole image in device pixels, carrying the ratio, up to date.
    const QImage &image() const;
    // The same, for drawing on it with QPainter (text).
    QImage &image();
    // The image brought up to date within the given logical area only, for
    // reading it there or drawing on it there with QPainter (text).
    // Elsewhere it may lag behind.
    QImage &imageWithin(const QRect &area);
    const QImage &imageWithin(const QRect &area) const;

    // The picture over a rectangle of device pixels (within the image), in
    // the top left of the returned image, which carries the ratio and
    // stays valid until the next call: what a repaint copies to the screen.
    const QImage &composed(const QRect &device) const;

private:
    void rebuild(QSize size, double ratio);
    std::uint8_t paletteIndex(Colour colour)
    {
        if (recentIndices_[0] != 0 && recentColours_[0] == colour)
            return recentIndices_[0];
        return newPaletteIndex(colour);
    }
    std::uint8_t newPaletteIndex(Colour colour);
    // Moves the plane's pixels within the device rectangle into the image
    // and clears them there.
    void settle(const QRect &device) const;
    void settleAll() const;

    Colour backColor_ = 0;
    double ratio_ = 1.0;
    int weight_ = 1;
    Drawing drawing_ = Drawing::Fast;
    QSize requested_;
    QSize size_;
    mutable QImage image_;
    // The image's size in device pixels, 0 x 0 when it could not be made.
    int deviceWidth_ = 0;
    int deviceHeight_ = 0;
    // One byte a device pixel, row by row, image_.width() to a row.
    mutable std::vector<std::uint8_t> plane_;
    // Device pixels the plane may hold set indices within.
    mutable QRect unsettled_;
    // Device pixels where the image may differ from palette_[0].
    mutable QRect written_;
    // Entry 0 is the background of the last clear(), which the image holds
    // outside written_; entries 1 .. paletteSize_ - 1 are in use.
    std::array<QRgb, 256> palette_{};
    int paletteSize_ = 1;
    // The last two colours looked up: a frame alternates the background
    // and one figure's colour.
    std::array<Colour, 2> recentColours_{};
    std::array<std::uint8_t, 2> recentIndices_{};
    // Where composed() puts its pixels; grown as needed.
    mutable QImage composedArea_;
};

// The RGB32 pixel value (0xFFRRGGBB) of a packed colour.
QRgb pixelOf(Colour colour);

// The device pixels that a logical area covers, in part or whole, at a ratio.
QRect deviceArea(const QRect &area, double ratio);

} // namespace dedurovaz
