#include "platform/draw/line_raster.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <limits>
#include <utility>

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace dedurovaz {

namespace {

// Rounded coordinates up to this size are rasterised exactly. It keeps twice
// a coordinate difference, and the error term of the stepping loop, inside 64
// bits, and the products of the clipping arithmetic inside 128.
constexpr double kCoordinateLimit = 1152921504606846976.0; // 2^60

// Below this size the products of the clipping arithmetic fit in 64 bits,
// which is the common case and spares the slower 128-bit division.
constexpr double kNarrowLimit = 268435456.0; // 2^28

constexpr int kMaxWeight = 64;

__extension__ typedef __int128 Int128;

// To the nearest whole number, a half to the even neighbour. Below 2^52 a
// double moved by 2^52 keeps no fraction, so the addition rounds it in the
// default mode (to the nearest, ties to even), and taking 2^52 away again
// is exact; from 2^52 on every double is whole. This spares nearbyint's
// library call on every coordinate.
double roundHalfEven(double value)
{
    constexpr double kShift = 4503599627370496.0; // 2^52
    if (value >= 0 && value < kShift)
        return (value + kShift) - kShift;
    if (value < 0 && value > -kShift)
        return (value - kShift) + kShift;
    return value;
}

// To the nearest whole number, a half to the even neighbour, as the
// rounding of lineSteps; a NaN or a value beyond 64 bits gives the least
// 64-bit integer. One instruction on x86-64.
std::int64_t nearestOf(double value)
{
#if defined(__x86_64__)
    return _mm_cvtsd_si64(_mm_set_sd(value));
#else
    if (!(std::abs(value) < 9.2e18))
        return std::numeric_limits<std::int64_t>::min();
    return std::int64_t(roundHalfEven(value));
#endif
}

// The device coordinate of the first pixel of the band drawn for the
// logical coordinate v.
double toDevice(double v, double ratio, int weight)
{
    if (ratio == 1.0 && weight == 1)
        return v;
    return (v + 0.5) * ratio - 0.5 * weight;
}

// Cuts the segment back to the square of side 2 x kCoordinateLimit around the
// origin; false when it lies wholly outside. The coordinate that meets an
// edge is set to the edge exactly and only the other one is interpolated, so
// that a line along an axis keeps its row or column however far its ends lie.
bool cutToLimit(double &x1, double &y1, double &x2, double &y2)
{
    constexpr double limit = kCoordinateLimit;
    // Moves the end (a, b) along the segment to a = edge; (oa, ob) is the
    // other end.
    auto moveTo = [](double edge, double &a, double &b, double oa, double ob) {
        b += (ob - b) * ((edge - a) / (oa - a));
        a = edge;
    };
    auto cutAxis = [&](double &a1, double &b1, double &a2, double &b2) {
        if ((a1 < -limit && a2 < -limit) || (a1 > limit && a2 > limit))
            return false;
        if (a1 < -limit)
            moveTo(-limit, a1, b1, a2, b2);
        else if (a1 > limit)
            moveTo(limit, a1, b1, a2, b2);
        if (a2 < -limit)
            moveTo(-limit, a2, b2, a1, b1);
        else if (a2 > limit)
            moveTo(limit, a2, b2, a1, b1);
        return true;
    };
    if (!cutAxis(x1, y1, x2, y2) || !cutAxis(y1, x1, y2, x2))
        return false;
    auto settle = [](double &v) {
        v = std::clamp(std::nearbyint(v), -kCoordinateLimit, kCoordinateLimit);
    };
    settle(x1);
    settle(y1);
    settle(x2);
    settle(y2);
    return true;
}

// A line in the frame of its major axis, ordered so that the major coordinate
// grows: step t = 0..length sets the pixel at major1 + t, minor1 + sign x q(t)
// with q(t) = floor((2 t rise + length - tie) / (2 length)), the nearest pixel
// to the ideal line. tie is 1 when the minor coordinate grows, so that a half
// rounds down in q, and 0 when it falls, so that a half rounds up in q: either
// way the smaller minor coordinate wins.
struct AxisLine {
    std::int64_t major1 = 0;
    std::int64_t minor1 = 0;
    std::int64_t length = 0; // > 0
    std::int64_t rise = 0;   // 0..length
    int sign = 1;
    int tie = 0;
};

struct VisibleSteps {
    std::int64_t first = 0;
    std::int64_t last = -1;
    std::int64_t q = 0;         // q(first)
    std::int64_t remainder = 0; // the numerator of q(first) modulo 2 length
    std::int64_t qLast = 0;     // q(last)
};

// The steps whose pixels fall inside majorSize x minorSize, found by
// inverting q(t) rather than by walking, so that a line mostly off the
// surface costs only its visible part. A line wholly inside takes no
// division at all.
template <typename Int>
VisibleSteps visibleSteps(const AxisLine &l, std::int64_t majorSize, std::int64_t minorSize)
{
    VisibleSteps none;

    std::int64_t qLow = 0;
    std::int64_t qHigh = l.rise;
    if (l.rise == 0) {
        if (l.minor1 < 0 || l.minor1 >= minorSize)
            return none;
    } else if (l.sign > 0) {
        qLow = std::max(qLow, -l.minor1);
        qHigh = std::min(qHigh, minorSize - 1 - l.minor1);
    } else {
        qLow = std::max(qLow, l.minor1 - (minorSize - 1));
        qHigh = std::min(qHigh, l.minor1);
    }
    if (qLow > qHigh)
        return none;

    const Int length = l.length;
    const Int twoRise = Int(2) * l.rise;
    auto ceilDivide = [](Int n, Int d) { return (n + d - 1) / d; }; // n > 0, d > 0

    // The first step with q(t) >= qLow and the last with q(t) <= qHigh.
    // q(t) >= k exactly when t >= (2 k length - length + tie) / (2 rise).
    auto firstReaching = [&](std::int64_t k) {
        return std::int64_t(ceilDivide(Int(2) * k * length - length + l.tie, twoRise));
    };
    const std::int64_t first = qLow > 0 ? firstReaching(qLow) : 0;
    const std::int64_t last = qHigh < l.rise ? firstReaching(qHigh + 1) - 1 : l.length;

    VisibleSteps steps;
    steps.first = std::max(first, -l.major1);
    steps.last = std::min(last, majorSize - 1 - l.major1);
    if (steps.first > steps.last)
        return none;

    auto q = [&](std::int64_t t, std::int64_t &remainder) {
        const Int numerator = twoRise * t + length - l.tie;
        remainder = std::int64_t(numerator % (Int(2) * length));
        return std::int64_t(numerator / (Int(2) * length));
    };
    if (steps.first == 0) {
        steps.q = 0;
        steps.remainder = l.length - l.tie;
    } else {
        steps.q = q(steps.first, steps.remainder);
    }
    if (steps.last == l.length) {
        steps.qLast = l.rise;
    } else {
        std::int64_t ignored = 0;
        steps.qLast = q(steps.last, ignored);
    }
    return steps;
}

} // namespace

int lineWeight(double ratio)
{
    // A half rounds up, as Qt rounds a ratio (1.5 gives 2).
    if (!(ratio >= 1.5))
        return 1;
    return ratio >= kMaxWeight ? kMaxWeight : int(std::lround(ratio));
}

LineSteps lineSteps(float x1f, float y1f, float x2f, float y2f, double ratio, int weight, int width,
                    int height)
{
    LineSteps steps;
    if (width <= 0 || height <= 0)
        return steps;
    double x1 = toDevice(x1f, ratio, weight);
    double y1 = toDevice(y1f, ratio, weight);
    double x2 = toDevice(x2f, ratio, weight);
    double y2 = toDevice(y2f, ratio, weight);

    // The common case, every coordinate well within range (a NaN fails the
    // test), rounds without a branch: from 1.5 x 2^52 on, a double keeps no
    // fraction, so adding that rounds a value below 2^51 in the default
    // mode, to the nearest, ties to even; taking it away again is exact.
    bool narrow = std::abs(x1) < kNarrowLimit && std::abs(y1) < kNarrowLimit && std::abs(x2) < kNarrowLimit
        && std::abs(y2) < kNarrowLimit;
    if (narrow) {
        constexpr double kShift = 6755399441055744.0; // 1.5 x 2^52
        x1 = (x1 + kShift) - kShift;
        y1 = (y1 + kShift) - kShift;
        x2 = (x2 + kShift) - kShift;
        y2 = (y2 + kShift) - kShift;
    } else {
        if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2))
            return steps;
        x1 = roundHalfEven(x1);
        y1 = roundHalfEven(y1);
        x2 = roundHalfEven(x2);
        y2 = roundHalfEven(y2);
        const double largest = std::max({std::abs(x1), std::abs(y1), std::abs(x2), std::abs(y2)});
        if (largest > kCoordinateLimit) {
            // The cut is made from a fixed one of the two ends, so that it
            // too does not depend on the order in which they were given.
            if (std::pair(x2, y2) < std::pair(x1, y1)) {
                std::swap(x1, x2);
                std::swap(y1, y2);
            }
            if (!cutToLimit(x1, y1, x2, y2))
                return steps;
        }
        narrow = largest <= kNarrowLimit;
    }

    const std::int64_t ix1 = std::int64_t(x1), iy1 = std::int64_t(y1);
    const std::int64_t ix2 = std::int64_t(x2), iy2 = std::int64_t(y2);
    steps.xMajor = std::abs(ix2 - ix1) >= std::abs(iy2 - iy1);
    steps.weight = weight;
    AxisLine l;
    std::int64_t major2 = 0;
    std::int64_t minor2 = 0;
    std::int64_t majorSize = 0;
    std::int64_t minorSize = 0;
    if (steps.xMajor) {
        l.major1 = ix1, l.minor1 = iy1, major2 = ix2, minor2 = iy2;
        majorSize = width, minorSize = height;
    } else {
        l.major1 = iy1, l.minor1 = ix1, major2 = iy2, minor2 = ix2;
        majorSize = height, minorSize = width;
    }
    if (l.major1 > major2) {
        std::swap(l.major1, major2);
        std::swap(l.minor1, minor2);
    }
    const int across = weight - 1;
    major2 += across;
    l.length = major2 - l.major1;
    l.rise = std::abs(minor2 - l.minor1);
    l.sign = minor2 < l.minor1 ? -1 : 1;
    l.tie = minor2 > l.minor1 ? 1 : 0;
    steps.sign = l.sign;

    if (l.length == 0) {
        // A single pixel (weight 1 only: a wider point is a short line).
        if (l.major1 >= 0 && l.major1 < majorSize && l.minor1 >= 0 && l.minor1 < minorSize) {
            steps.count = 1;
            steps.major = l.major1;
            steps.minor = l.minor1;
            steps.twoRise = 0;
            steps.twoLength = 1;
            steps.lastMinor = l.minor1;
            steps.wholeAcross = true;
        }
        return steps;
    }

    // Base pixels from -across on are kept, since their bands reach the
    // surface.
    l.minor1 += across;
    const VisibleSteps visible = narrow ? visibleSteps<std::int64_t>(l, majorSize, minorSize + across)
                                        : visibleSteps<Int128>(l, majorSize, minorSize + across);
    if (visible.first > visible.last)
        return steps;
    steps.count = visible.last - visible.first + 1;
    steps.major = l.major1 + visible.first;
    steps.minor = l.minor1 + l.sign * visible.q - across;
    steps.remainder = visible.remainder;
    steps.twoRise = 2 * l.rise;
    steps.twoLength = 2 * l.length;
    steps.lastMinor = l.minor1 + l.sign * visible.qLast - across;
    steps.wholeAcross = std::min(steps.minor, steps.lastMinor) >= 0
        && std::max(steps.minor, steps.lastMinor) + across < minorSize;
    assert(steps.major >= 0 && steps.major + steps.count <= majorSize);
    return steps;
}

bool lineStepsWithin(float x1f, float y1f, float x2f, float y2f, double ratio, int weight, int width, int height,
                     LineSteps &steps)
{
    // Each end's band starts within 0 .. size - weight on both axes; a
    // NaN or a value beyond 64 bits becomes the least integer, which fails
    // as any negative one does, compared without sign.
    const std::uint64_t right = std::uint64_t(width - weight);
    const std::uint64_t bottom = std::uint64_t(height - weight);
    const std::int64_t ix1 = nearestOf(toDevice(x1f, ratio, weight));
    const std::int64_t iy1 = nearestOf(toDevice(y1f, ratio, weight));
    const std::int64_t ix2 = nearestOf(toDevice(x2f, ratio, weight));
    const std::int64_t iy2 = nearestOf(toDevice(y2f, ratio, weight));
    if (width < weight || height < weight
        || ((std::uint64_t(ix1) > right) | (std::uint64_t(ix2) > right) | (std::uint64_t(iy1) > bottom)
            | (std::uint64_t(iy2) > bottom)))
        return false;

    // Both ends on the surface: every step is visible, from the end with
    // the smaller major coordinate to the other, moved weight - 1 further.
    // Each end is packed as major << 32 | minor, so that the axes swap by a
    // rotation and the end with the smaller major coordinate is the smaller
    // value (the coordinates are not negative, and equal major coordinates
    // mean equal ends): the frame's lines go every way, and this way their
    // directions take no branch but one comparison.
    const bool xMajor = std::abs(ix2 - ix1) >= std::abs(iy2 - iy1);
    const int turn = xMajor ? 0 : 32;
    const std::uint64_t endA = std::rotl(std::uint64_t(ix1) << 32 | std::uint32_t(iy1), turn);
    const std::uint64_t endB = std::rotl(std::uint64_t(ix2) << 32 | std::uint32_t(iy2), turn);
    const std::uint64_t end1 = std::min(endA, endB);
    const std::uint64_t end2 = std::max(endA, endB);
    const int major1 = int(end1 >> 32), minor1 = int(std::uint32_t(end1));
    const int major2 = int(end2 >> 32), minor2 = int(std::uint32_t(end2));
    const int length = major2 + (weight - 1) - major1;
    const int tie = int(minor2 > minor1);
    steps.xMajor = xMajor;
    steps.weight = weight;
    steps.count = length + 1;
    steps.major = major1;
    steps.minor = minor1;
    steps.sign = 1 - 2 * int(minor2 < minor1);
    steps.remainder = length - tie;
    steps.twoRise = 2 * std::int64_t(std::abs(minor2 - minor1));
    // A single pixel keeps a length of one, as lineSteps gives it.
    steps.twoLength = length > 0 ? 2 * std::int64_t(length) : 1;
    steps.lastMinor = minor2;
    steps.wholeAcross = true;
    return true;
}

namespace {

// After k steps the minor coordinate has moved by
// floor((remainder + k twoRise) / twoLength). Lines of the surface keep
// these products within 64 bits; only giant ones need 128.
bool narrowSteps(const LineSteps &steps)
{
    return steps.twoLength < (std::int64_t(1) << 48);
}

std::int64_t movesAfter(const LineSteps &steps, std::int64_t k, std::int64_t &remainder)
{
    if (narrowSteps(steps)) {
        const std::int64_t total = steps.remainder + k * steps.twoRise;
        remainder = total % steps.twoLength;
        return total / steps.twoLength;
    }
    const Int128 total = Int128(steps.remainder) + Int128(k) * steps.twoRise;
    remainder = std::int64_t(total % steps.twoLength);
    return std::int64_t(total / steps.twoLength);
}

// The first step after which the minor coordinate has moved by at least j
// (count when it never does).
std::int64_t firstWithMoves(const LineSteps &steps, std::int64_t j)
{
    if (j <= 0)
        return 0;
    if (steps.twoRise == 0)
        return steps.count;
    if (narrowSteps(steps) && j < (std::int64_t(1) << 14)) {
        const std::int64_t needed = j * steps.twoLength - steps.remainder;
        return std::min(steps.count, (needed + steps.twoRise - 1) / steps.twoRise);
    }
    const Int128 needed = Int128(j) * steps.twoLength - steps.remainder;
    const Int128 k = (needed + steps.twoRise - 1) / steps.twoRise;
    return k > steps.count ? steps.count : std::int64_t(k);
}

// The steps first .. last of the steps (0 <= first <= last < count).
LineSteps stepsBetween(const LineSteps &steps, std::int64_t first, std::int64_t last)
{
    LineSteps part = steps;
    std::int64_t remainder = steps.remainder;
    std::int64_t ignored = 0;
    const std::int64_t firstMoves = first == 0 ? 0 : movesAfter(steps, first, remainder);
    const std::int64_t lastMoves = last == steps.count - 1 ? steps.sign * (steps.lastMinor - steps.minor)
                                                            : movesAfter(steps, last, ignored);
    part.count = last - first + 1;
    part.major = steps.major + first;
    part.minor = steps.minor + steps.sign * firstMoves;
    part.lastMinor = steps.minor + steps.sign * lastMoves;
    part.remainder = remainder;
    return part;
}

// The range first .. last of the steps whose minor coordinate lies within
// low .. high; first > last when there is none.
void stepsWithMinor(const LineSteps &steps, std::int64_t low, std::int64_t high, std::int64_t &first,
                    std::int64_t &last)
{
    const std::int64_t lowMoves = steps.sign > 0 ? low - steps.minor : steps.minor - high;
    const std::int64_t highMoves = steps.sign > 0 ? high - steps.minor : steps.minor - low;
    if (highMoves < 0 || low > high) {
        first = 0;
        last = -1;
        return;
    }
    first = firstWithMoves(steps, lowMoves);
    last = std::min(steps.count - 1, firstWithMoves(steps, highMoves + 1) - 1);
}

} // namespace

LineSteps bandSteps(const LineSteps &steps, int top, int rows, int width)
{
    LineSteps band = steps;
    band.count = 0;
    if (steps.count == 0 || rows <= 0)
        return band;
    const int across = steps.weight - 1;
    const std::int64_t bottom = std::int64_t(top) + rows - 1;
    std::int64_t first = 0;
    std::int64_t last = steps.count - 1;
    if (steps.xMajor) {
        // The rows are the minor axis: the steps whose band of weight
        // pixels meets top .. bottom.
        stepsWithMinor(steps, top - across, bottom, first, last);
    } else {
        first = std::max<std::int64_t>(0, top - steps.major);
        last = std::min(last, bottom - steps.major);
    }
    if (first > last)
        return band;
    band = stepsBetween(steps, first, last);
    if (steps.xMajor) {
        band.minor -= top;
        band.lastMinor -= top;
    } else {
        band.major -= top;
    }
    const std::int64_t minorSize = steps.xMajor ? rows : width;
    band.wholeAcross = std::min(band.minor, band.lastMinor) >= 0
        && std::max(band.minor, band.lastMinor) + across < minorSize;
    return band;
}

CutSteps cutAtEdges(const LineSteps &steps, int minorSize)
{
    CutSteps cut;
    cut.before = steps;
    cut.before.wholeAcross = false;
    if (steps.count == 0 || steps.wholeAcross) {
        cut.before.count = 0;
        cut.whole = steps;
        return cut;
    }
    std::int64_t first = 0;
    std::int64_t last = -1;
    stepsWithMinor(steps, 0, std::int64_t(minorSize) - steps.weight, first, last);
    if (first > last)
        return cut;
    cut.whole = stepsBetween(steps, first, last);
    cut.whole.wholeAcross = true;
    cut.before.count = first;
    if (first > 0)
        cut.before = stepsBetween(steps, 0, first - 1);
    cut.before.wholeAcross = false;
    if (last < steps.count - 1) {
        cut.after = stepsBetween(steps, last + 1, steps.count - 1);
        cut.after.wholeAcross = false;
    }
    return cut;
}

namespace {

template <typename Pixel>
void drawPlainly(const LineSteps &steps, Pixel *bits, std::ptrdiff_t stride, int width, int height,
                 Pixel pixel)
{
    std::int64_t major = steps.major;
    std::int64_t minor = steps.minor;
    std::int64_t remainder = steps.remainder;
    for (std::int64_t n = 0; n < steps.count; ++n) {
        for (int k = 0; k < steps.weight; ++k) {
            const std::int64_t x = steps.xMajor ? major : minor + k;
            const std::int64_t y = steps.xMajor ? minor + k : major;
            if (x >= 0 && x < width && y >= 0 && y < height)
                bits[std::ptrdiff_t(y) * stride + std::ptrdiff_t(x)] = pixel;
        }
        ++major;
        remainder += steps.twoRise;
        if (remainder >= steps.twoLength) {
            remainder -= steps.twoLength;
            minor += steps.sign;
        }
    }
}

} // namespace

void drawStepsPlainly(const LineSteps &steps, std::uint32_t *bits, std::ptrdiff_t stride, int width,
                      int height, std::uint32_t pixel)
{
    drawPlainly(steps, bits, stride, width, height, pixel);
}

void drawStepsPlainly(const LineSteps &steps, std::uint8_t *bits, std::ptrdiff_t stride, int width,
                      int height, std::uint8_t pixel)
{
    drawPlainly(steps, bits, stride, width, height, pixel);
}

} // namespace dedurovaz
