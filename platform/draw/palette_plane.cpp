#include "platform/draw/palette_plane.h"

#include "platform/draw/drawing_log.h"
#include "platform/draw/surface_image.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstring>
#include <utility>

namespace dedurovaz {

namespace {

// The bytes of a cache line.
constexpr std::ptrdiff_t kCacheLine = 64;

// The pixels of a row that settle() looks at together.
constexpr int kSettleBlock = 32;

// The rows ahead of the one composed whose indices are fetched.
constexpr int kRowsAhead = 6;

// Asks for count >= 1 bytes from first to come into the cache: one fetch
// for each cache line they lie on. Always inlined: GCC takes a function
// that only prefetches for one without effects, and drops its calls.
[[gnu::always_inline]] inline void fetchBytes(const std::uint8_t *first, int count)
{
    for (int x = 0; x < count + 63; x += 64)
        __builtin_prefetch(first + std::min(x, count - 1));
}

} // namespace

std::ptrdiff_t PalettePlane::strideFor(int width)
{
    if (width <= 0)
        return 0;
    const std::ptrdiff_t lines = (std::ptrdiff_t(width) + kCacheLine - 1) / kCacheLine;
    return (lines | 1) * kCacheLine;
}

void PalettePlane::reset(int width, int height, QRgb background)
{
    width_ = std::max(0, width);
    height_ = std::max(0, height);
    stride_ = strideFor(width_);
    plane_.assign(std::size_t(stride_) * std::size_t(height_), 0);
    plane_.shrink_to_fit();
    unsetAll();
    clear(background);
}

void PalettePlane::clear(QRgb background)
{
    if (!unsettled().isEmpty())
        std::fill(plane_.begin(), plane_.end(), std::uint8_t(0));
    unsetAll();
    palette_[0] = background;
    paletteSize_ = 1;
    recentIndices_ = {};
}

std::uint8_t PalettePlane::newIndex(Colour colour)
{
    const QRgb pixel = pixelOf(colour);
    int index = 1;
    while (index < paletteSize_ && palette_[index] != pixel)
        ++index;
    if (index == paletteSize_) {
        if (paletteSize_ == int(palette_.size()))
            return 0;
        palette_[index] = pixel;
        ++paletteSize_;
        static std::atomic<bool> said{false};
        if (paletteSize_ > kVectorColours && !said.exchange(true))
            qCInfo(drawingLog, "colour lookup: the plain loop while more than %d colours are in use", kVectorColours);
    }
    // The older of the two recent colours gives way.
    recentColours_[1] = recentColours_[0];
    recentIndices_[1] = recentIndices_[0];
    recentColours_[0] = colour;
    recentIndices_[0] = std::uint8_t(index);
    return std::uint8_t(index);
}

QRect PalettePlane::settle(const QRect &device, QImage &image)
{
    const QRect area = device.intersected(unsettled());
    if (area.isEmpty())
        return QRect();
    assert(image.width() == width_ && image.height() == height_ && "the image is the plane's size");
    auto *bits = reinterpret_cast<QRgb *>(image.bits());
    const std::ptrdiff_t stride = image.bytesPerLine() / std::ptrdiff_t(sizeof(QRgb));
    const int right = area.right() + 1;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        std::uint8_t *indices = plane_.data() + std::ptrdiff_t(y) * stride_;
        QRgb *row = bits + std::ptrdiff_t(y) * stride;
        // A block at a time: most blocks of the surface have no index set,
        // and the pixels of the others are taken without a branch each.
        for (int x = area.left(); x < right; x += kSettleBlock) {
            const int count = std::min(kSettleBlock, right - x);
            std::uint64_t any = 0;
            for (int k = 0; k + 8 <= count; k += 8) {
                std::uint64_t eight = 0;
                std::memcpy(&eight, indices + x + k, sizeof eight);
                any |= eight;
            }
            for (int k = count & ~7; k < count; ++k)
                any |= indices[x + k];
            if (any == 0)
                continue;
            for (int k = 0; k < count; ++k) {
                const std::uint8_t index = indices[x + k];
                const QRgb pixel = palette_[index];
                row[x + k] = index != 0 ? pixel : row[x + k];
            }
            std::memset(indices + x, 0, std::size_t(count));
        }
    }
    if (area == unsettled()) {
        // Nothing is set any more, so every entry but the background is free.
        unsetAll();
        paletteSize_ = 1;
        recentIndices_ = {};
    }
    return area;
}

void PalettePlane::fetch(const QRect &device) const
{
    const QRect area = device.intersected(QRect(0, 0, width_, height_));
    for (int y = area.top(); y <= area.bottom(); ++y)
        fetchBytes(plane_.data() + std::ptrdiff_t(y) * stride_ + area.left(), area.width());
}

void PalettePlane::compose(const QRect &device, const QImage &image, const QRect &written, QRgb *out,
                           std::ptrdiff_t outStride, Lookup lookup) const
{
    // The vector loops read the palette's first 32 entries, whatever is
    // in use; the entries past paletteSize_ are never looked up.
    const RowLookup lookUp = rowLookup(paletteSize_ <= kVectorColours ? lookup : Lookup::Scalar);

    const QRect area = device.intersected(QRect(0, 0, width_, height_));
    if (area.isEmpty())
        return;
    const auto *bits = reinterpret_cast<const QRgb *>(image.constBits());
    const std::ptrdiff_t stride = image.bytesPerLine() / std::ptrdiff_t(sizeof(QRgb));
    const int count = area.width();
    const QRect planeArea = area.intersected(unsettled());
    const QRect writtenArea = area.intersected(written);
    const QRgb background = palette_[0];
    for (int y = area.top(); y <= area.bottom(); ++y) {
        QRgb *row = out + std::ptrdiff_t(y - area.top()) * outStride;
        const QRgb *base = bits + std::ptrdiff_t(y) * stride + area.left();
        const bool fromPlane = y >= planeArea.top() && y <= planeArea.bottom();
        const bool fromImage = y >= writtenArea.top() && y <= writtenArea.bottom();
        if (!fromPlane) {
            if (fromImage)
                std::memcpy(row, base, std::size_t(count) * sizeof(QRgb));
            else
                std::fill(row, row + count, background);
            continue;
        }
        const std::uint8_t *indices = plane_.data() + std::ptrdiff_t(y) * stride_ + area.left();
        // The indices of a row a few rows on are asked for now: the
        // picture written out pushes them from the cache, and the row would
        // otherwise wait on each of them.
        if (y + kRowsAhead <= planeArea.bottom()) {
            fetchBytes(indices + kRowsAhead * stride_, count);
        }
        // Outside the written area the image holds the background,
        // palette_[0].
        lookUp(indices, fromImage ? base : nullptr, palette_.data(), row, count);
    }
}

} // namespace dedurovaz
