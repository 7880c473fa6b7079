#include "platform/ui/surface_widget.h"

#include <algorithm>
#include <cmath>

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QRegion>
#include <QResizeEvent>

namespace dedurovaz {

namespace {

// Rows of the surface copied to the screen at a time.
constexpr int kBandRows = 32;

Colour toColour(const QColor &colour) { return rgb(colour.red(), colour.green(), colour.blue()); }

} // namespace

SurfaceWidget::SurfaceWidget(QWidget *parent)
    : QWidget(parent), canvas_(QSize(1, 1), toColour(backColor_), devicePixelRatioF())
{
    // The image covers every pixel, so Qt need not fill the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    canvas_.resize(size());
}

void SurfaceWidget::setBackColor(const QColor &colour)
{
    backColor_ = colour;
    canvas_.setBackColor(toColour(colour));
    canvas_.clear();
    update();
}

void SurfaceWidget::cls()
{
    canvas_.clear();
    textPosition_ = QPoint(0, 0);
    update();
}

void SurfaceWidget::print(const QString &line)
{
    // The image only lends the metrics its resolution here.
    const QFontMetrics metrics(font(), &canvas_.imageWithin(QRect()));
    // Only the text's band of rows need be up to date in the image; a
    // glyph may reach a little beyond the line's box.
    const int height = metrics.height();
    QImage &image = canvas_.imageWithin(
        QRect(0, textPosition_.y() - height, canvas_.size().width(), 3 * height));
    {
        QPainter painter(&image);
        painter.setFont(font());
        painter.setPen(foreColor_);
        painter.drawText(textPosition_.x(), textPosition_.y() + metrics.ascent(), line);
    }
    update(QRect(textPosition_, QSize(metrics.horizontalAdvance(line) + metrics.height(), metrics.height())));
    textPosition_ = QPoint(0, textPosition_.y() + metrics.height());
}

void SurfaceWidget::present(const QRegion &changed)
{
    repaint(changed);
}

void SurfaceWidget::paintEvent(QPaintEvent *event)
{
    followDevicePixelRatio();
    QPainter painter(this);
    const QRect drawn(QPoint(0, 0), canvas_.size());
    const QRegion region = event->region() & drawn;
    if (!showDirectly(painter, region)) {
        const double ratio = canvas_.devicePixelRatio();
        for (const QRect &rect : region) {
            // In bands of a few rows, so that the composed pixels are still
            // in the cache when they are copied.
            for (int top = rect.top(); top <= rect.bottom(); top += kBandRows) {
                const QRect part(rect.left(), top, rect.width(), std::min(kBandRows, rect.bottom() + 1 - top));
                // Device pixels of the image onto the same device pixels of
                // the window: one to one at any ratio.
                const QRect device = deviceArea(part, ratio);
                const QRectF source(part.x() * ratio - device.x(), part.y() * ratio - device.y(),
                                    part.width() * ratio, part.height() * ratio);
                if (band_.width() < device.width() || band_.height() < device.height()) {
                    band_ = QImage(device.size().expandedTo(band_.size()), QImage::Format_RGB32);
                    if (band_.isNull())
                        return;
                }
                band_.setDevicePixelRatio(ratio);
                canvas_.show(QRegion(device), reinterpret_cast<QRgb *>(band_.bits()),
                             band_.bytesPerLine() / qsizetype(sizeof(QRgb)), -device.topLeft());
                painter.drawImage(QRectF(part), band_, source);
            }
        }
    }
    // Beyond the bounded surface the window shows the background.
    for (const QRect &rect : event->region() - QRegion(drawn))
        painter.fillRect(rect, backColor_);
}

bool SurfaceWidget::showDirectly(QPainter &painter, const QRegion &region)
{
    // The painter must draw on an image of 32-bit pixels (the backing store
    // of a window, as a rule), at the canvas's ratio, moved by whole device
    // pixels: then the picture's device pixels are the image's.
    QPaintEngine *engine = painter.paintEngine();
    QPaintDevice *device = engine ? engine->paintDevice() : nullptr;
    if (!device || device->devType() != QInternal::Image)
        return false;
    auto *target = static_cast<QImage *>(device);
    const QImage::Format format = target->format();
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32_Premultiplied
        && format != QImage::Format_ARGB32)
        return false;
    // Writing into an image that shares its pixels would copy them first,
    // away from the painter.
    if (!target->isDetached())
        return false;
    const double ratio = canvas_.devicePixelRatio();
    const QTransform transform = painter.deviceTransform();
    if (transform.type() > QTransform::TxScale || transform.m11() != ratio || transform.m22() != ratio
        || transform.dx() != std::floor(transform.dx()) || transform.dy() != std::floor(transform.dy()))
        return false;
    const QPoint at(int(transform.dx()), int(transform.dy()));
    QRegion shown;
    for (const QRect &rect : region)
        shown += deviceArea(rect, ratio);
    // Only where the painter may draw: other widgets may lie over parts of
    // the surface.
    const QRegion clip = engine->systemClip();
    if (!clip.isEmpty())
        shown &= clip.translated(-at);
    shown &= QRect(-at, target->size());
    canvas_.show(shown, reinterpret_cast<QRgb *>(target->bits()), target->bytesPerLine() / qsizetype(sizeof(QRgb)),
                 at);
    return true;
}

void SurfaceWidget::resizeEvent(QResizeEvent *event)
{
    canvas_.resize(event->size());
    followDevicePixelRatio();
    QWidget::resizeEvent(event);
}

void SurfaceWidget::followDevicePixelRatio()
{
    const double ratio = devicePixelRatioF();
    if (ratio != canvas_.devicePixelRatio())
        canvas_.setDevicePixelRatio(ratio);
}

} // namespace dedurovaz
