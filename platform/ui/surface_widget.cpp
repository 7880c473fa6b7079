#include "platform/ui/surface_widget.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QResizeEvent>

namespace dedurovaz {

namespace {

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
    QImage &image = canvas_.image();
    const QFontMetrics metrics(font(), &image);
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
        const QRect part = rect.intersected(drawn);
        if (!part.isEmpty()) {
            // Device pixels of the image onto the same device pixels of the
            // window: one to one at any ratio.
            const QRectF source(part.x() * ratio, part.y() * ratio, part.width() * ratio,
                                part.height() * ratio);
            painter.drawImage(QRectF(part), canvas_.imageWithin(part), source);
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
