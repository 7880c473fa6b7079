#include "platform/ui/surface_widget.h"

#include <algorithm>

#include <QFontMetrics>
#include <QPaintEvent>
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
    const double ratio = canvas_.devicePixelRatio();
    for (const QRect &rect : event->region()) {
        const QRect inside = rect.intersected(drawn);
        // In bands of a few rows, so that the composed pixels are still in
        // the cache when they are copied.
        for (int top = inside.top(); top <= inside.bottom(); top += kBandRows) {
            const QRect part(inside.left(), top, inside.width(), std::min(kBandRows, inside.bottom() + 1 - top));
            // Device pixels of the image onto the same device pixels of the
            // window: one to one at any ratio.
            const QRect device = deviceArea(part, ratio);
            const QRectF source(part.x() * ratio - device.x(), part.y() * ratio - device.y(),
                                part.width() * ratio, part.height() * ratio);
            if (band_.width() < device.width() || band_.height() < device.height()) {
                band_ = QImage(device.size().expandedTo(band_.size()), QImage::Format_RGB32);
                if (band_.isNull())
                    return;
            }
            band_.setDevicePixelRatio(ratio);
            canvas_.compose(device, reinterpret_cast<QRgb *>(band_.bits()),
                            band_.bytesPerLine() / qsizetype(sizeof(QRgb)));
            painter.drawImage(QRectF(part), band_, source);
        }
    }
    // Beyond the bounded surface the window shows the background.
    for (const QRect &rect : event->region() - QRegion(drawn))
        painter.fillRect(rect, backColor_);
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
