#include "platform/draw/palette_plane.h"

#include "platform/draw/surface_image.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <utility>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace dedurovaz {

namespace {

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

// The most colours the vector loops look up.
constexpr int kVectorColours = 32;

// One row of the picture: the palette's colour where an index is set, the
// pixel under it elsewhere (under null: the background, palette entry 0).
using RowLookup = void (*)(const std::uint8_t *indices, const QRgb *under, const QRgb *palette, QRgb *out,
                           int count);

void lookUpRow(const std::uint8_t *indices, const QRgb *under, const QRgb *palette, QRgb *out, int count)
{
    if (!under) {
        for (int x = 0; x < count; ++x)
            out[x] = palette[indices[x]];
        return;
    }
    for (int x = 0; x < count; ++x) {
        const std::uint8_t index = indices[x];
        out[x] = index != 0 ? palette[index] : under[x];
    }
}

#if defined(__x86_64__)

// Eight pixels a step: the indices (below 32) pick from four registers of
// eight colours by their low three bits, and bits 3 and 4 choose among the
// four.
__attribute__((target("avx2"))) void lookUpRowAvx2(const std::uint8_t *indices, const QRgb *under,
                                                   const QRgb *palette, QRgb *out, int count)
{
    const __m256i p0 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(palette));
    const __m256i p1 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(palette + 8));
    const __m256i p2 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(palette + 16));
    const __m256i p3 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(palette + 24));
    const __m256i zero = _mm256_setzero_si256();
    int x = 0;
    for (; x + 8 <= count; x += 8) {
        std::uint64_t eight = 0;
        std::memcpy(&eight, indices + x, sizeof eight);
        const __m256i index = _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(std::int64_t(eight)));
        const __m256i bit3 = _mm256_slli_epi32(index, 28);
        const __m256i bit4 = _mm256_slli_epi32(index, 27);
        const __m256i low = _mm256_castps_si256(
            _mm256_blendv_ps(_mm256_castsi256_ps(_mm256_permutevar8x32_epi32(p0, index)),
                             _mm256_castsi256_ps(_mm256_permutevar8x32_epi32(p1, index)), _mm256_castsi256_ps(bit3)));
        const __m256i high = _mm256_castps_si256(
            _mm256_blendv_ps(_mm256_castsi256_ps(_mm256_permutevar8x32_epi32(p2, index)),
                             _mm256_castsi256_ps(_mm256_permutevar8x32_epi32(p3, index)), _mm256_castsi256_ps(bit3)));
        __m256i pixels = _mm256_castps_si256(
            _mm256_blendv_ps(_mm256_castsi256_ps(low), _mm256_castsi256_ps(high), _mm256_castsi256_ps(bit4)));
        if (under) {
            const __m256i below = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(under + x));
            pixels = _mm256_blendv_epi8(pixels, below, _mm256_cmpeq_epi32(index, zero));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + x), pixels);
    }
    lookUpRow(indices + x, under ? under + x : nullptr, palette, out + x, count - x);
}

#define DEDUROVAZ_AVX512 __attribute__((target("avx512f,avx512bw,avx512vl")))

// Sixteen pixels from x (those in mask) looked up by one two-register
// permute of the palette's 32 first colours.
DEDUROVAZ_AVX512 inline __m512i lookUp16(const std::uint8_t *indices, const QRgb *under, __m512i low, __m512i high,
                                         int x, __mmask16 mask)
{
    const __m512i index = _mm512_maskz_cvtepu8_epi32(mask, _mm_maskz_loadu_epi8(mask, indices + x));
    const __m512i pixels = _mm512_permutex2var_epi32(low, index, high);
    return under ? _mm512_mask_loadu_epi32(pixels, _mm512_mask_testn_epi32_mask(mask, index, index), under + x)
                 : pixels;
}

inline __mmask16 firstOf16(int n)
{
    return n >= 16 ? __mmask16(0xFFFF) : __mmask16((1u << n) - 1);
}

// Rows from this long on are written with streaming stores.
constexpr int kStreamedRow = 1024;

// Sixteen pixels a step. The whole cache lines of a long row go out with
// streaming stores: the picture goes to memory that the window system reads
// next, so it is not fetched into the cache first. A shorter row is stored
// plainly: it stays in the cache for the window system, and the stores at
// its ends would otherwise share their cache lines with streamed ones. The
// row's ends are stores of sixteen that overlap those (masked stores are
// slow on some processors); a row of fewer than sixteen goes under a mask.
DEDUROVAZ_AVX512 void lookUpRowAvx512(const std::uint8_t *indices, const QRgb *under, const QRgb *palette,
                                      QRgb *out, int count)
{
    const __m512i low = _mm512_loadu_si512(palette);
    const __m512i high = _mm512_loadu_si512(palette + 16);
    if (count < 16) {
        if (count > 0)
            _mm512_mask_storeu_epi32(out, firstOf16(count), lookUp16(indices, under, low, high, 0, firstOf16(count)));
        return;
    }
    _mm512_storeu_si512(out, lookUp16(indices, under, low, high, 0, 0xFFFF));
    int x = int((64 - (reinterpret_cast<std::uintptr_t>(out) & 63)) & 63) / 4;
    if (count >= kStreamedRow && (reinterpret_cast<std::uintptr_t>(out) & 3) == 0) {
        for (; x + 16 <= count; x += 16)
            _mm512_stream_si512(reinterpret_cast<__m512i *>(out + x), lookUp16(indices, under, low, high, x, 0xFFFF));
        _mm_sfence();
    } else {
        for (x = 16; x + 16 <= count; x += 16)
            _mm512_storeu_si512(out + x, lookUp16(indices, under, low, high, x, 0xFFFF));
    }
    if (x < count)
        _mm512_storeu_si512(out + count - 16, lookUp16(indices, under, low, high, count - 16, 0xFFFF));
}

#undef DEDUROVAZ_AVX512

#endif

RowLookup rowLookup(PalettePlane::Lookup lookup)
{
#if defined(__x86_64__)
    switch (lookup) {
    case PalettePlane::Lookup::Avx512: return lookUpRowAvx512;
    case PalettePlane::Lookup::Avx2: return lookUpRowAvx2;
    case PalettePlane::Lookup::Scalar: break;
    }
#else
    (void)lookup;
#endif
    return lookUpRow;
}

} // namespace

bool PalettePlane::runs(Lookup lookup)
{
    switch (lookup) {
    case Lookup::Scalar: return true;
#if defined(__x86_64__)
    case Lookup::Avx2: return __builtin_cpu_supports("avx2");
    case Lookup::Avx512:
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw")
            && __builtin_cpu_supports("avx512vl");
#else
    case Lookup::Avx2:
    case Lookup::Avx512: return false;
#endif
    }
    return false;
}

PalettePlane::Lookup PalettePlane::fastest()
{
    static const Lookup best = runs(Lookup::Avx512) ? Lookup::Avx512
        : runs(Lookup::Avx2)                       ? Lookup::Avx2
                                                   : Lookup::Scalar;
    return best;
}

void PalettePlane::reset(int width, int height, QRgb background)
{
    width_ = std::max(0, width);
    height_ = std::max(0, height);
    plane_.assign(std::size_t(width_) * std::size_t(height_), 0);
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
        std::uint8_t *indices = plane_.data() + std::ptrdiff_t(y) * width_;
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
        fetchBytes(plane_.data() + std::ptrdiff_t(y) * width_ + area.left(), area.width());
}

void PalettePlane::compose(const QRect &device, const QImage &image, const QRect &written, QRgb *out,
                           std::ptrdiff_t outStride, Lookup lookup) const
{
    // The vector loops read the palette's first 32 entries, whatever is
    // in use; the entries past paletteSize_ are never looked up.
    const RowLookup lookUp = paletteSize_ <= kVectorColours ? rowLookup(lookup) : lookUpRow;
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
        const std::uint8_t *indices = plane_.data() + std::ptrdiff_t(y) * width_ + area.left();
        // The indices of a row a few rows on are asked for now: the
        // picture written out pushes them from the cache, and the row would
        // otherwise wait on each of them.
        if (y + kRowsAhead <= planeArea.bottom()) {
            fetchBytes(indices + kRowsAhead * std::ptrdiff_t(width_), count);
        }
        // Outside the written area the image holds the background,
        // palette_[0].
        lookUp(indices, fromImage ? base : nullptr, palette_.data(), row, count);
    }
}

} // namespace dedurovaz
