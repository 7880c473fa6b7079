#pragma once

#include <QtGui/qrgb.h>

#include <cstdint>

namespace dedurovaz {

// The loops that turn a row of one-byte palette indices into 32-bit pixels:
// the palette's colour where an index is set, the pixel under it elsewhere
// (with no row under it: the background, palette entry 0). Plain C++, and
// vector loops for the processors that have AVX2 or AVX-512, which look up
// the palette's first kVectorColours entries only. Every loop gives the
// same pixels.
enum class Lookup { Scalar, Avx2, Avx512 };

// The most colours the vector loops look up.
inline constexpr int kVectorColours = 32;

using RowLookup = void (*)(const std::uint8_t *indices, const QRgb *under, const QRgb *palette, QRgb *out,
                           int count);

// Whether this processor runs the loop.
bool lookupRuns(Lookup lookup);
// The fastest loop this processor runs, chosen once (the drawing's log says
// which, and why not a faster one).
Lookup fastestLookup();
// The loop itself; one this processor does not run must not be called.
RowLookup rowLookup(Lookup lookup);

} // namespace dedurovaz
