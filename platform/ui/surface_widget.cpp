#include "surface_widget.h"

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
    // The text is rendered over a copy of the pixels it covers, and every
    // pixel that changed is then set on the canvas, so antialiased edges
    // blend with whatever was drawn there before.
    const QImage &image = canvas_.image();
    const QFontMetrics metrics(font(), &image);
    const QRect area = QRect(textPosition_, QSize(metrics.horizontalAdvance(line) + metrics.height(), metrics.height()))
                           .intersected(image.rect());
    if (!area.isEmpty()) {
        QImage patch = image.copy(area);
        {
            QPainter painter(&patch);
            painter.setFont(font());
            painter.setPen(foreColor_);
            painter.drawText(textPosition_.x() - area.x(), textPosition_.y() - area.y() + metrics.ascent(), line);
        }
        for (int y = 0; y < area.height(); ++y) {
            const auto *after = reinterpret_cast<const QRgb *>(patch.constScanLine(y));
            const auto *before = reinterpret_cast<const QRgb *>(image.constScanLine(area.y() + y)) + area.x();
            for (int x = 0; x < area.width(); ++x) {
                if (after[x] != before[x]) {
                    const auto px = static_cast<float>(area.x() + x);
                    const auto py = static_cast<float>(area.y() + y);
                    canvas_.line(px, py, px, py, rgb(qRed(after[x]), qGreen(after[x]), qBlue(after[x])));
                }
            }
        }
        update(area);
    }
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
