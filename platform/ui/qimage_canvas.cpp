#include "platform/ui/qimage_canvas.h"

#include <algorithm>
#include <cstdint>

#include "platform/ui/line_raster.h"

namespace dedurovaz {

namespace {

// The lines' inner loop, for a line whose every band pixel is on the
// surface. The carry of the error term is turned into masks rather than a
// branch: for most slopes it comes at no pattern a predictor could learn.
// The loop is unrolled twice, and the offset it moves past the last pixel
// is never used.
template <bool kXMajor, int kWeight, typename Pixel>
void drawSteps(const LineSteps &steps, Pixel *bits, std::ptrdiff_t stride, Pixel pixel)
{
    const std::ptrdiff_t majorStep = kXMajor ? 1 : stride;
    const std::ptrdiff_t minorStride = kXMajor ? stride : 1;
    const std::ptrdiff_t minorStep = steps.sign > 0 ? minorStride : -minorStride;
    const int weight = kWeight > 0 ? kWeight : steps.weight;
    const std::int64_t twoRise = steps.twoRise;
    const std::int64_t twoLength = steps.twoLength;
    // The remainder less twoLength: the minor step is due when it is no
    // longer negative.
    std::int64_t error = steps.remainder - twoLength;
    std::ptrdiff_t offset = kXMajor ? std::ptrdiff_t(steps.minor) * stride + std::ptrdiff_t(steps.major)
                                    : std::ptrdiff_t(steps.major) * stride + std::ptrdiff_t(steps.minor);
    auto put = [&] {
        for (int k = 0; k < weight; ++k)
            bits[offset + k * minorStride] = pixel;
    };
    auto step = [&] {
        error += twoRise;
        offset += majorStep;
        if (error >= 0) {
            error -= twoLength;
            offset += minorStep;
        }
    };
    std::int64_t left = steps.count;
    for (; left >= 2; left -= 2) {
        put();
        step();
        put();
        step();
    }
    if (left > 0)
        put();
}

template <bool kXMajor, typename Pixel>
void drawStepsOfWeight(const LineSteps &steps, Pixel *bits, std::ptrdiff_t stride, Pixel pixel)
{
    switch (steps.weight) {
    case 1: drawSteps<kXMajor, 1>(steps, bits, stride, pixel); break;
    case 2: drawSteps<kXMajor, 2>(steps, bits, stride, pixel); break;
    default: drawSteps<kXMajor, 0>(steps, bits, stride, pixel); break;
    }
}

// The device pixels a line's visible steps may set.
QRect touchedBy(const LineSteps &steps, int width, int height)
{
    const int majorLow = int(steps.major);
    const int majorHigh = int(steps.major + steps.count - 1);
    const int minorSize = steps.xMajor ? height : width;
    const int minorLow = int(std::max<std::int64_t>(0, std::min(steps.minor, steps.lastMinor)));
    const int minorHigh =
        int(std::min<std::int64_t>(minorSize - 1, std::max(steps.minor, steps.lastMinor) + steps.weight - 1));
    return steps.xMajor ? QRect(QPoint(majorLow, minorLow), QPoint(majorHigh, minorHigh))
                        : QRect(QPoint(minorLow, majorLow), QPoint(minorHigh, majorHigh));
}

} // namespace

QImageCanvas::QImageCanvas(QSize size, Colour backColor, double devicePixelRatio)
    : surface_(size, backColor, devicePixelRatio)
{
    rebuild();
    clear();
}

double QImageCanvas::scaleWidth() const
{
    return surface_.size().width();
}

double QImageCanvas::scaleHeight() const
{
    return surface_.size().height();
}

Colour QImageCanvas::backColor() const
{
    return surface_.backColor();
}

void QImageCanvas::setBackColor(Colour colour)
{
    surface_.setBackColor(colour);
}

void QImageCanvas::clear()
{
    if (surface_.image().isNull())
        return;
    surface_.fill();
    plane_.clear(pixelOf(surface_.backColor()));
    written_ = QRect();
}

void QImageCanvas::resize(QSize size)
{
    settle(surface_.image().rect());
    surface_.resize(size);
    rebuild();
}

void QImageCanvas::setDevicePixelRatio(double ratio)
{
    settle(surface_.image().rect());
    surface_.setDevicePixelRatio(ratio);
    rebuild();
}

void QImageCanvas::rebuild()
{
    // The image holds the settled picture, so the plane starts unset; the
    // new background is known to be in the image nowhere in particular.
    const QImage &image = surface_.image();
    plane_.reset(image.width(), image.height(), pixelOf(surface_.backColor()));
    written_ = image.rect();
}

void QImageCanvas::line(float x1, float y1, float x2, float y2, Colour colour)
{
    const LineSteps steps = surface_.lineSteps(x1, y1, x2, y2);
    if (steps.count == 0)
        return;
    std::uint8_t index = plane_.index(colour);
    if (index == 0) {
        // Every index is taken: the plane goes into the image, and the
        // palette starts again.
        settle(surface_.image().rect());
        index = plane_.index(colour);
    }
    const int width = plane_.width();
    const int height = plane_.height();
    std::uint8_t *bits = plane_.bits();
    if (!steps.wholeAcross)
        drawStepsPlainly(steps, bits, width, width, height, index);
    else if (steps.xMajor)
        drawStepsOfWeight<true>(steps, bits, width, index);
    else
        drawStepsOfWeight<false>(steps, bits, width, index);
    plane_.touched(touchedBy(steps, width, height));
}

void QImageCanvas::settle(const QRect &device)
{
    written_ |= plane_.settle(device, surface_.image());
}

const QImage &QImageCanvas::image()
{
    settle(surface_.image().rect());
    return surface_.image();
}

QImage &QImageCanvas::imageWithin(const QRect &area)
{
    const QRect device = deviceArea(area, surface_.devicePixelRatio()).intersected(surface_.image().rect());
    settle(device);
    written_ |= device;
    return surface_.image();
}

void QImageCanvas::compose(const QRect &device, QRgb *out, std::ptrdiff_t stride) const
{
    plane_.compose(device, surface_.image(), written_, out, stride);
}

} // namespace dedurovaz
