#pragma once

#include <QColor>
#include <QWidget>

#include "platform/ui/qimage_canvas.h"

class QPainter;
class QRegion;

namespace dedurovaz {

// A drawing surface: a widget whose whole client area is an image that the
// program draws into (through canvas(), Cls and Print) and that the widget
// only copies to the screen in paintEvent. The image survives being
// covered, repainted and resized; a resize keeps the pixels and fills new
// area with the background colour. Print writes one line in the widget's
// font and foreground colour at the text position and then moves the text
// position to the next line; Cls clears the image and puts the text
// position back at the top left.
//
// The image is at the screen's resolution: it holds devicePixelRatio device
// pixels to each logical one, so lines and text are as sharp as the screen
// allows, while everything the program reads and gives (the canvas's size,
// line ends, text positions, the region to present) stays in logical
// pixels. When the ratio changes (the window moved to another screen), the
// next paint makes the image again at the new ratio. The image is no larger
// than the surface's bound (kMaxDeviceSide); where a larger widget reaches beyond it, the
// background colour is shown. A repaint composes the picture straight into
// the window's backing store when that is an image of 32-bit pixels, and
// copies it there through QPainter otherwise.
class SurfaceWidget : public QWidget {
    Q_OBJECT

public:
    explicit SurfaceWidget(QWidget *parent = nullptr);

    // The surface the engine draws on; its size follows the widget.
    QImageCanvas &canvas() { return canvas_; }
    // The whole surface in device pixels, brought up to date.
    const QImage &image() { return canvas_.image(); }

    QColor backColor() const { return backColor_; }
    // A new background colour clears the surface to it.
    void setBackColor(const QColor &colour);
    QColor foreColor() const { return foreColor_; }
    void setForeColor(const QColor &colour) { foreColor_ = colour; }

    void cls();
    void print(const QString &line);
    QPoint textPosition() const { return textPosition_; }

    // Copies the given part of the image (in logical pixels) to the screen
    // now, not at the next turn of the event loop.
    void present(const QRegion &changed);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void followDevicePixelRatio();
    bool showDirectly(QPainter &painter, const QRegion &region);

    QColor backColor_ = Qt::white;
    QColor foreColor_ = Qt::black;
    QImageCanvas canvas_;
    QPoint textPosition_;
    // Where a repaint composes a band of the picture; grown as needed.
    QImage band_;
};

} // namespace dedurovaz
