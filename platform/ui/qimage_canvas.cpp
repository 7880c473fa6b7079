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

// The pixels of a row that settle() looks at together.
constexpr int kSettleBlock = 32;


} // namespace

QRgb pixelOf(Colour colour)
{
    return 0xFF000000u | (QRgb(redOf(colour)) << 16) | (QRgb(greenOf(colour)) << 8)
        | QRgb(blueOf(colour));
}

QRect deviceArea(const QRect &area, double ratio)
{
    if (area.isEmpty())
        return QRect();
    const int left = int(std::floor(area.left() * ratio));
    const int top = int(std::floor(area.top() * ratio));
    const int right = int(std::ceil((double(area.right()) + 1) * ratio)) - 1;
    const int bottom = int(std::ceil((double(area.bottom()) + 1) * ratio)) - 1;
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

QImageCanvas::QImageCanvas(QSize size, Colour backColor, double devicePixelRatio, Drawing drawing)
    : backColor_(backColor), drawing_(drawing)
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
    if (image_.isNull())
        return;
    image_.fill(pixelOf(backColor_));
    paletteSize_ = 1;
    recentIndices_ = {};
    palette_[0] = pixelOf(backColor_);
    if (!unsettled_.isEmpty())
        std::fill(plane_.begin(), plane_.end(), std::uint8_t(0));
    unsettled_ = QRect();
    written_ = QRect();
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
    settleAll();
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
    deviceWidth_ = image_.width();
    deviceHeight_ = image_.height();
    if (image_.isNull()) {
        deviceWidth_ = deviceHeight_ = 0;
        plane_.clear();
        plane_.shrink_to_fit();
        return;
    }
    image_.setDevicePixelRatio(ratio_);
    palette_[0] = pixelOf(backColor_);
    written_ = image_.rect();
    if (drawing_ == Drawing::Fast) {
        plane_.assign(std::size_t(image_.width()) * std::size_t(image_.height()), 0);
        plane_.shrink_to_fit();
    }
}

std::uint8_t QImageCanvas::newPaletteIndex(Colour colour)
{
    if (recentIndices_[1] != 0 && recentColours_[1] == colour) {
        std::swap(recentColours_[0], recentColours_[1]);
        std::swap(recentIndices_[0], recentIndices_[1]);
        return recentIndices_[0];
    }
    const QRgb pixel = pixelOf(colour);
    int index = 1;
    while (index < paletteSize_ && palette_[index] != pixel)
        ++index;
    if (index == paletteSize_) {
        if (paletteSize_ == int(palette_.size())) {
            // Every index is taken: the plane goes into the image, and the
            // palette starts again.
            settleAll();
            paletteSize_ = 1;
            recentIndices_ = {};
            index = 1;
        }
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

void QImageCanvas::line(float x1, float y1, float x2, float y2, Colour colour)
{
    const int width = deviceWidth_;
    const int height = deviceHeight_;
    const LineSteps steps = lineSteps(x1, y1, x2, y2, ratio_, weight_, width, height);
    if (steps.count == 0)
        return;
    if (drawing_ == Drawing::Plain) {
        auto *bits = reinterpret_cast<QRgb *>(image_.bits());
        const std::ptrdiff_t stride = image_.bytesPerLine() / std::ptrdiff_t(sizeof(QRgb));
        drawStepsPlainly(steps, bits, stride, width, height, pixelOf(colour));
        return;
    }

    const std::uint8_t index = paletteIndex(colour);
    std::uint8_t *plane = plane_.data();
    if (!steps.wholeAcross)
        drawStepsPlainly(steps, plane, width, width, height, index);
    else if (steps.xMajor)
        drawStepsOfWeight<true>(steps, plane, width, index);
    else
        drawStepsOfWeight<false>(steps, plane, width, index);

    const int majorLow = int(steps.major);
    const int majorHigh = int(steps.major + steps.count - 1);
    const int minorSize = steps.xMajor ? height : width;
    const int minorLow = int(std::max<std::int64_t>(0, std::min(steps.minor, steps.lastMinor)));
    const int minorHigh = int(std::min<std::int64_t>(minorSize - 1, std::max(steps.minor, steps.lastMinor) + weight_ - 1));
    const QRect touched = steps.xMajor ? QRect(QPoint(majorLow, minorLow), QPoint(majorHigh, minorHigh))
                                       : QRect(QPoint(minorLow, majorLow), QPoint(minorHigh, majorHigh));
    if (unsettled_.isEmpty())
        unsettled_ = touched;
    else
        unsettled_.setCoords(std::min(unsettled_.left(), touched.left()), std::min(unsettled_.top(), touched.top()),
                             std::max(unsettled_.right(), touched.right()),
                             std::max(unsettled_.bottom(), touched.bottom()));
}

void QImageCanvas::settle(const QRect &device) const
{
    const QRect area = device.intersected(unsettled_);
    if (area.isEmpty())
        return;
    written_ |= area;
    const int width = image_.width();
    auto *bits = reinterpret_cast<QRgb *>(image_.bits());
    const std::ptrdiff_t stride = image_.bytesPerLine() / std::ptrdiff_t(sizeof(QRgb));
    const int right = area.right() + 1;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        std::uint8_t *indices = plane_.data() + std::ptrdiff_t(y) * width;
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
    if (area == unsettled_)
        unsettled_ = QRect();
}

void QImageCanvas::settleAll() const
{
    if (!unsettled_.isEmpty())
        settle(unsettled_);
}

const QImage &QImageCanvas::image() const
{
    settleAll();
    return image_;
}

QImage &QImageCanvas::image()
{
    settleAll();
    written_ = image_.rect();
    return image_;
}

QImage &QImageCanvas::imageWithin(const QRect &area)
{
    const QRect device = deviceArea(area, ratio_);
    settle(device);
    written_ |= device.intersected(image_.rect());
    return image_;
}

const QImage &QImageCanvas::imageWithin(const QRect &area) const
{
    settle(deviceArea(area, ratio_));
    return image_;
}

const QImage &QImageCanvas::composed(const QRect &device) const
{
    const QRect area = device.intersected(image_.rect());
    if (area.isEmpty())
        return composedArea_;
    if (composedArea_.width() < area.width() || composedArea_.height() < area.height()) {
        composedArea_ = QImage(area.size().expandedTo(composedArea_.size()), QImage::Format_RGB32);
        if (composedArea_.isNull())
            return composedArea_;
    }
    composedArea_.setDevicePixelRatio(ratio_);
    auto *out = reinterpret_cast<QRgb *>(composedArea_.bits());
    const std::ptrdiff_t outStride = composedArea_.bytesPerLine() / std::ptrdiff_t(sizeof(QRgb));
    const auto *bits = reinterpret_cast<const QRgb *>(image_.constBits());
    const std::ptrdiff_t stride = image_.bytesPerLine() / std::ptrdiff_t(sizeof(QRgb));
    const int width = image_.width();
    const int count = area.width();
    const QRect planeArea = area.intersected(unsettled_);
    const QRect writtenArea = drawing_ == Drawing::Fast ? area.intersected(written_) : area;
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
        const std::uint8_t *indices = plane_.data() + std::ptrdiff_t(y) * width + area.left();
        if (!fromImage) {
            // The image holds the background here, palette_[0].
            for (int x = 0; x < count; ++x)
                row[x] = palette_[indices[x]];
            continue;
        }
        for (int x = 0; x < count; ++x) {
            const std::uint8_t index = indices[x];
            row[x] = index != 0 ? palette_[index] : base[x];
        }
    }
    return composedArea_;
}

} // namespace dedurovaz
