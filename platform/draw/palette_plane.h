#pragma once

#include "platform/runtime/colour.h"
#include "platform/draw/row_lookup.h"

#include <QImage>
#include <QRect>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace dedurovaz {

// A plane of one byte a device pixel that lines are drawn into in place of
// the 32-bit image: each byte is an index into a palette of the colours in
// use (a run uses a few dozen), a quarter of the memory the lines'
// scattered writes must reach. Index 0 is unset: the pixel is as the image
// below holds it. Palette entry 0 is the background colour, which the image
// is known to hold outside an area the caller keeps (what was written into
// it since it was last filled).
//
// The plane keeps the rectangle its set indices lie within. settle() moves
// them into the image and unsets them; compose() gives the picture, plane
// over image, as 32-bit pixels without changing either. The palette holds
// 255 colours at a time: once the plane is settled whole, its entries are
// free again.
class PalettePlane {
public:
    // An unset plane of width x height, its palette holding only the
    // background colour.
    void reset(int width, int height, QRgb background);

    // The bytes from one row of a plane width bytes wide to the next: the
    // width rounded up to whole cache lines, an odd number of them. Rows a
    // whole number of 4096 bytes apart (a width of 2048, 4096 or 8192, or
    // nearly so every few rows, as at 1366) would fall into the same few
    // sets of the processor's caches, and a steep line, whose pixels are
    // rows apart, would keep only a handful of its cache lines there; with
    // an odd number of cache lines to a row, any 2^n consecutive rows fall
    // into 2^n different sets.
    static std::ptrdiff_t strideFor(int width);
    // Unsets every index and starts the palette again from the background.
    void clear(QRgb background);

    int width() const { return width_; }
    int height() const { return height_; }
    QRgb background() const { return palette_[0]; }

    // The index of a colour, entered in the palette if new; 0 when every
    // index is taken, which settling the whole plane frees.
    std::uint8_t index(Colour colour)
    {
        for (std::size_t k = 0; k < recentColours_.size(); ++k)
            if (recentIndices_[k] != 0 && recentColours_[k] == colour)
                return recentIndices_[k];
        return newIndex(colour);
    }

    // The plane's bytes, row by row, stride() from one row to the next, for
    // the line loops; touched() tells the plane where they set indices.
    std::uint8_t *bits() { return plane_.data(); }
    std::ptrdiff_t stride() const { return stride_; }
    const std::uint8_t *bits() const { return plane_.data(); }
    void touched(const QRect &device)
    {
        if (device.isEmpty())
            return;
        left_ = std::min(left_, device.left());
        top_ = std::min(top_, device.top());
        right_ = std::max(right_, device.right());
        bottom_ = std::max(bottom_, device.bottom());
    }
    // Asks for the plane's bytes within the device rectangle to come into
    // the cache, ahead of lines that set them.
    void fetch(const QRect &device) const;
    // Where set indices may lie.
    QRect unsettled() const { return left_ <= right_ ? QRect(QPoint(left_, top_), QPoint(right_, bottom_)) : QRect(); }

    // Moves the set indices within the device rectangle into the image (of
    // the plane's size) and unsets them. Returns the part of the rectangle
    // where the image may have changed.
    QRect settle(const QRect &device, QImage &image);

    // The picture over a device rectangle within the plane, written to out
    // from its top left, stride pixels from one row to the next: the
    // palette's colour where an index is set, otherwise the image's pixel
    // within written and the background outside it. The same whichever
    // loop of platform/draw/row_lookup.h looks the indices up (a vector
    // loop while the palette holds at most kVectorColours colours: a run's
    // figures and background).
    void compose(const QRect &device, const QImage &image, const QRect &written, QRgb *out,
                 std::ptrdiff_t stride) const
    {
        compose(device, image, written, out, stride, fastestLookup());
    }
    void compose(const QRect &device, const QImage &image, const QRect &written, QRgb *out,
                 std::ptrdiff_t stride, Lookup lookup) const;

private:
    std::uint8_t newIndex(Colour colour);
    void unsetAll()
    {
        left_ = top_ = std::numeric_limits<int>::max();
        right_ = bottom_ = std::numeric_limits<int>::min();
    }

    int width_ = 0;
    int height_ = 0;
    std::ptrdiff_t stride_ = 0;
    std::vector<std::uint8_t> plane_;
    // The rectangle unsettled() gives, as its edges; left_ > right_ when
    // no index is set, so that touched() only takes the extremes.
    int left_ = std::numeric_limits<int>::max();
    int top_ = std::numeric_limits<int>::max();
    int right_ = std::numeric_limits<int>::min();
    int bottom_ = std::numeric_limits<int>::min();
    // Entries 1 .. paletteSize_ - 1 are in use.
    std::array<QRgb, 256> palette_{};
    int paletteSize_ = 1;
    // The last two colours that a lookup had to search for: a frame
    // alternates the background and one figure's colour, so only a new
    // figure's first lines search the palette.
    std::array<Colour, 2> recentColours_{};
    std::array<std::uint8_t, 2> recentIndices_{};
};

} // namespace dedurovaz
