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
    : QWidget(parent), canvas_(QSize(1, 1), toColour(backColor_))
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
    QPainter painter(this);
    for (const QRect &rect : event->region())
        painter.drawImage(rect.topLeft(), canvas_.image(), rect);
}

void SurfaceWidget::resizeEvent(QResizeEvent *event)
{
    canvas_.resize(event->size());
    QWidget::resizeEvent(event);
}

} // namespace dedurovaz
