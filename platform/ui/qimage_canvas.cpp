#include "platform/ui/qimage_canvas.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

namespace dedurovaz {

namespace {

// Rounded coordinates up to this size are rasterised exactly. It keeps twice
// a coordinate difference, and the error term of the stepping loop, inside 64
// bits, and the products of the clipping arithmetic inside 128.
constexpr double kCoordinateLimit = 1152921504606846976.0; // 2^60

// Below this size the products of the clipping arithmetic fit in 64 bits,
// which is the common case and spares the slower 128-bit division.
constexpr double kNarrowLimit = 268435456.0; // 2^28

__extension__ typedef __int128 Int128;

// nearbyint rounds in the default mode: to the nearest, ties to even.
double roundHalfEven(double value) { return std::nearbyint(value); }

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
        v = std::clamp(roundHalfEven(v), -kCoordinateLimit, kCoordinateLimit);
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
};

// The steps whose pixels fall inside majorSize x minorSize, found by
// inverting q(t) rather than by walking, so that a line mostly off the
// surface costs only its visible part.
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

    const Int numerator = twoRise * steps.first + length - l.tie;
    steps.q = std::int64_t(numerator / (Int(2) * length));
    steps.remainder = std::int64_t(numerator % (Int(2) * length));
    return steps;
}

void rasterise(QRgb *bits, std::ptrdiff_t stride, int width, int height, std::int64_t x1,
               std::int64_t y1, std::int64_t x2, std::int64_t y2, bool narrow, QRgb pixel)
{
    const bool xMajor = std::abs(x2 - x1) >= std::abs(y2 - y1);
    AxisLine l;
    std::int64_t major2 = 0;
    std::int64_t minor2 = 0;
    std::int64_t majorSize = 0;
    std::int64_t minorSize = 0;
    std::ptrdiff_t majorStep = 0;
    std::ptrdiff_t minorStride = 0;
    if (xMajor) {
        l.major1 = x1, l.minor1 = y1, major2 = x2, minor2 = y2;
        majorSize = width, minorSize = height;
        majorStep = 1, minorStride = stride;
    } else {
        l.major1 = y1, l.minor1 = x1, major2 = y2, minor2 = x2;
        majorSize = height, minorSize = width;
        majorStep = stride, minorStride = 1;
    }
    if (l.major1 > major2) {
        std::swap(l.major1, major2);
        std::swap(l.minor1, minor2);
    }
    l.length = major2 - l.major1;
    l.rise = std::abs(minor2 - l.minor1);
    l.sign = minor2 < l.minor1 ? -1 : 1;
    l.tie = minor2 > l.minor1 ? 1 : 0;

    if (l.length == 0) {
        if (x1 >= 0 && x1 < width && y1 >= 0 && y1 < height)
            bits[std::ptrdiff_t(y1) * stride + std::ptrdiff_t(x1)] = pixel;
        return;
    }

    const VisibleSteps steps = narrow ? visibleSteps<std::int64_t>(l, majorSize, minorSize)
                                      : visibleSteps<Int128>(l, majorSize, minorSize);
    if (steps.first > steps.last)
        return;

    const std::int64_t major = l.major1 + steps.first;
    const std::int64_t minor = l.minor1 + l.sign * steps.q;
    assert(major >= 0 && major < majorSize && minor >= 0 && minor < minorSize);
    std::ptrdiff_t offset = std::ptrdiff_t(major) * majorStep + std::ptrdiff_t(minor) * minorStride;
    const std::ptrdiff_t minorStep = l.sign * minorStride;
    const std::int64_t twoRise = 2 * l.rise;
    const std::int64_t twoLength = 2 * l.length;
    std::int64_t remainder = steps.remainder;
    for (std::int64_t left = steps.last - steps.first;; --left) {
        bits[offset] = pixel;
        if (left == 0)
            break;
        offset += majorStep;
        remainder += twoRise;
        if (remainder >= twoLength) {
            remainder -= twoLength;
            offset += minorStep;
        }
    }
}

} // namespace

QRgb pixelOf(Colour colour)
{
    return 0xFF000000u | (QRgb(redOf(colour)) << 16) | (QRgb(greenOf(colour)) << 8)
        | QRgb(blueOf(colour));
}

QImageCanvas::QImageCanvas(QSize size, Colour backColor)
    : backColor_(backColor)
    , image_(size.expandedTo(QSize(0, 0)), QImage::Format_RGB32)
{
    clear();
}

double QImageCanvas::scaleWidth() const
{
    return image_.width();
}

double QImageCanvas::scaleHeight() const
{
    return image_.height();
}

Colour QImageCanvas::backColor() const
{
    return backColor_;
}

void QImageCanvas::setBackColor(Colour colour)
{
    backColor_ = colour;
}

void QImageCanvas::clear()
{
    if (!image_.isNull())
        image_.fill(pixelOf(backColor_));
}

void QImageCanvas::resize(QSize size)
{
    size = size.expandedTo(QSize(0, 0));
    if (size == image_.size())
        return;
    QImage resized(size, QImage::Format_RGB32);
    if (resized.isNull()) {
        image_ = resized;
        return;
    }
    resized.fill(pixelOf(backColor_));
    const int rows = std::min(image_.height(), resized.height());
    const std::size_t rowBytes =
        std::size_t(std::min(image_.width(), resized.width())) * sizeof(QRgb);
    for (int y = 0; y < rows; ++y)
        std::memcpy(resized.scanLine(y), image_.constScanLine(y), rowBytes);
    image_ = std::move(resized);
}

void QImageCanvas::line(float x1f, float y1f, float x2f, float y2f, Colour colour)
{
    if (image_.isNull())
        return;
    double x1 = x1f;
    double y1 = y1f;
    double x2 = x2f;
    double y2 = y2f;
    if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2))
        return;
    x1 = roundHalfEven(x1);
    y1 = roundHalfEven(y1);
    x2 = roundHalfEven(x2);
    y2 = roundHalfEven(y2);

    const double largest = std::max({std::abs(x1), std::abs(y1), std::abs(x2), std::abs(y2)});
    if (largest > kCoordinateLimit) {
        // The cut is made from a fixed one of the two ends, so that it too
        // does not depend on the order in which they were given.
        if (std::pair(x2, y2) < std::pair(x1, y1)) {
            std::swap(x1, x2);
            std::swap(y1, y2);
        }
        if (!cutToLimit(x1, y1, x2, y2))
            return;
    }

    auto *bits = reinterpret_cast<QRgb *>(image_.bits());
    const std::ptrdiff_t stride = image_.bytesPerLine() / std::ptrdiff_t(sizeof(QRgb));
    rasterise(bits, stride, image_.width(), image_.height(), std::int64_t(x1), std::int64_t(y1),
              std::int64_t(x2), std::int64_t(y2), largest <= kNarrowLimit, pixelOf(colour));
}

} // namespace dedurovaz
