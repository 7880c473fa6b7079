#include "platform/draw/row_lookup.h"

#include "platform/draw/drawing_log.h"

#include <cstring>
#include <iterator>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace dedurovaz {

namespace {

// The plain loop, which every processor runs and which looks up any of the
// 256 indices.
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

bool runsEverywhere()
{
    return true;
}

bool runsAvx512()
{
#if defined(__x86_64__)
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw")
        && __builtin_cpu_supports("avx512vl");
#else
    return false;
#endif
}

bool runsAvx2()
{
#if defined(__x86_64__)
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

#if !defined(__x86_64__)
// Never called: no processor of this build runs them.
constexpr RowLookup lookUpRowAvx512 = lookUpRow;
constexpr RowLookup lookUpRowAvx2 = lookUpRow;
#endif

// The one table of the loops, the fastest first, with what a processor
// needs to run each.
struct LookupLoop {
    Lookup lookup;
    const char *name;
    const char *needs;
    bool (*runs)();
    RowLookup loop;
};

constexpr LookupLoop kLoops[] = {
    {Lookup::Avx512, "AVX-512", "AVX-512 F, BW and VL", runsAvx512, lookUpRowAvx512},
    {Lookup::Avx2, "AVX2", "AVX2", runsAvx2, lookUpRowAvx2},
    {Lookup::Scalar, "plain", "", runsEverywhere, lookUpRow},
};

const LookupLoop &loopOf(Lookup lookup)
{
    for (const LookupLoop &loop : kLoops)
        if (loop.lookup == lookup)
            return loop;
    return kLoops[std::size(kLoops) - 1];
}

Lookup chooseFastest()
{
    for (const LookupLoop &loop : kLoops) {
        if (!loop.runs())
            continue;
        if (&loop == &kLoops[0])
            qCInfo(drawingLog, "colour lookup: the %s loop", loop.name);
        else
            qCInfo(drawingLog, "colour lookup: the %s loop, as this processor has no %s", loop.name,
                   (&loop)[-1].needs);
        return loop.lookup;
    }
    return Lookup::Scalar;
}

} // namespace

bool lookupRuns(Lookup lookup)
{
    return loopOf(lookup).runs();
}

Lookup fastestLookup()
{
    static const Lookup best = chooseFastest();
    return best;
}

RowLookup rowLookup(Lookup lookup)
{
    return loopOf(lookup).loop;
}

} // namespace dedurovaz
