#include "platform/ui/qimage_canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

#include "platform/ui/line_raster.h"

namespace dedurovaz {

namespace {

constexpr double kMinRatio = 1.0 / 64;
constexpr double kMaxRatio = 64;

double saneRatio(double ratio)
{
    if (!(ratio > 0) || !std::isfinite(ratio))
        return 1.0;
    return std::clamp(ratio, kMinRatio, kMaxRatio);
}

int deviceSide(int logical, double ratio)
{
    return std::min(QImageCanvas::kMaxDeviceSide, int(std::lround(logical * ratio)));
}

QSize boundedSize(QSize requested, double ratio)
{
    const int most = int(std::floor(QImageCanvas::kMaxDeviceSide / ratio));
    return requested.expandedTo(QSize(0, 0)).boundedTo(QSize(most, most));
}

// The lines' inner loop, for a line whose every band pixel is on the
// surface. The carry of the error term is turned into masks rather than a
// branch: for most slopes it comes at no pattern a predictor could learn.
// The loop is unrolled twice, and the offset it moves past the last pixel
// is never used.
template <bool kXMajor, int kWeight>
void drawSteps(const LineSteps &steps, QRgb *bits, std::ptrdiff_t stride, QRgb pixel)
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

template <bool kXMajor>
void drawStepsOfWeight(const LineSteps &steps, QRgb *bits, std::ptrdiff_t stride, QRgb pixel)
{
    switch (steps.weight) {
    case 1: drawSteps<kXMajor, 1>(steps, bits, stride, pixel); break;
    case 2: drawSteps<kXMajor, 2>(steps, bits, stride, pixel); break;
    default: drawSteps<kXMajor, 0>(steps, bits, stride, pixel); break;
    }
}

} // namespace

QRgb pixelOf(Colour colour)
{
    return 0xFF000000u | (QRgb(redOf(colour)) << 16) | (QRgb(greenOf(colour)) << 8)
        | QRgb(blueOf(colour));
}

QImageCanvas::QImageCanvas(QSize size, Colour backColor, double devicePixelRatio)
    : backColor_(backColor)
{
    rebuild(size, devicePixelRatio);
    clear();
}

double QImageCanvas::scaleWidth() const
{
    return size_.width();
}

double QImageCanvas::scaleHeight() const
{
    return size_.height();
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
    rebuild(size, ratio_);
}

void QImageCanvas::setDevicePixelRatio(double ratio)
{
    rebuild(requested_, ratio);
}

void QImageCanvas::rebuild(QSize size, double ratio)
{
    ratio = saneRatio(ratio);
    requested_ = size.expandedTo(QSize(0, 0));
    const QSize bounded = boundedSize(requested_, ratio);
    const QSize device(deviceSide(bounded.width(), ratio), deviceSide(bounded.height(), ratio));
    QImage old = std::move(image_);
    if (ratio != ratio_ && !old.isNull()) {
        // The old picture at the new resolution, nearest pixel by pixel.
        const QSize scaled(deviceSide(size_.width(), ratio), deviceSide(size_.height(), ratio));
        old = scaled.isEmpty() ? QImage() : old.scaled(scaled, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    }
    ratio_ = ratio;
    weight_ = dedurovaz::lineWeight(ratio);
    size_ = bounded;

    if (!old.isNull() && old.size() == device) {
        image_ = std::move(old);
    } else {
        image_ = QImage(device, QImage::Format_RGB32);
        if (!image_.isNull()) {
            image_.fill(pixelOf(backColor_));
            if (!old.isNull()) {
                const int rows = std::min(old.height(), image_.height());
                const std::size_t rowBytes = std::size_t(std::min(old.width(), image_.width())) * sizeof(QRgb);
                for (int y = 0; y < rows; ++y)
                    std::memcpy(image_.scanLine(y), old.constScanLine(y), rowBytes);
            }
        }
    }
    if (!image_.isNull())
        image_.setDevicePixelRatio(ratio_);
}

void QImageCanvas::line(float x1, float y1, float x2, float y2, Colour colour)
{
    if (image_.isNull())
        return;
    const int width = image_.width();
    const int height = image_.height();
    const LineSteps steps = lineSteps(x1, y1, x2, y2, ratio_, weight_, width, height);
    if (steps.count == 0)
        return;
    auto *bits = reinterpret_cast<QRgb *>(image_.bits());
    const std::ptrdiff_t stride = image_.bytesPerLine() / std::ptrdiff_t(sizeof(QRgb));
    const QRgb pixel = pixelOf(colour);
    if (drawing_ == Drawing::Plain || !steps.wholeAcross)
        drawStepsPlainly(steps, bits, stride, width, height, pixel);
    else if (steps.xMajor)
        drawStepsOfWeight<true>(steps, bits, stride, pixel);
    else
        drawStepsOfWeight<false>(steps, bits, stride, pixel);
}

} // namespace dedurovaz
