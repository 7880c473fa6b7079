/*
 * Keeps a 32-bit image in step with a logical size and a pixel ratio, and converts colours and
 * areas to device terms. The constructor, a resize and a ratio change all go through rebuild(),
 * which cleans the ratio, bounds the size, carries the old pixels over and refreshes the cached
 * geometry. Without an image the cached device sides are 0.
 */
#include "platform/draw/surface_image.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace dedurovaz {

namespace {

constexpr double kMinRatio = 1.0 / 64;
constexpr double kMaxRatio = 64;

double saneRatio(double ratio)
{
    // Written as a negation so that NaN, which fails every comparison, also gives 1.
    if (!(ratio > 0) || !std::isfinite(ratio))
        return 1.0;
    return std::clamp(ratio, kMinRatio, kMaxRatio);
}

int deviceSide(int logical, double ratio)
{
    return std::min(kMaxDeviceSide, int(std::lround(logical * ratio)));
}

QSize boundedSize(QSize requested, double ratio)
{
    const int most = largestLogicalSide(ratio);
    return requested.expandedTo(QSize(0, 0)).boundedTo(QSize(most, most));
}

} // namespace

int largestLogicalSide(double ratio)
{
    // The ratio as the surface takes it: any other, zero or not finite,
    // would make a side no int holds.
    return int(std::floor(kMaxDeviceSide / saneRatio(ratio)));
}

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
    // QRect's right is inclusive, hence + 1 before scaling and - 1 after; as a double, the sum
    // cannot overflow. At ratio 1.5, logical column 1 covers device columns 1 to 2.
    const int right = int(std::ceil((double(area.right()) + 1) * ratio)) - 1;
    const int bottom = int(std::ceil((double(area.bottom()) + 1) * ratio)) - 1;
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

SurfaceImage::SurfaceImage(QSize size, Colour backColor, double devicePixelRatio) : backColor_(backColor)
{
    rebuild(size, devicePixelRatio);
}

void SurfaceImage::fill()
{
    if (!image_.isNull())
        image_.fill(pixelOf(backColor_));
}

void SurfaceImage::resize(QSize size)
{
    rebuild(size, ratio_);
}

void SurfaceImage::setDevicePixelRatio(double ratio)
{
    rebuild(requested_, ratio);
}

void SurfaceImage::rebuild(QSize size, double ratio)
{
    ratio = saneRatio(ratio);
    // Kept unbounded, so a lower ratio can give the size back: a side of 5000 is held to 4096 at
    // ratio 2 and returns to 5000 at ratio 1.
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
            // Filled before the copy, so whatever the old rows don't reach shows the background.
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
    deviceWidth_ = image_.width();
    deviceHeight_ = image_.height();
}

} // namespace dedurovaz
