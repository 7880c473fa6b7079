#pragma once

#include <memory>
#include <vector>

#include <QColor>
#include <QTimer>
#include <QWidget>

#include "platform/draw/plane_canvas.h"

class QPainter;
class QRegion;

namespace dedurovaz {

class DirectSurface;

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
//
// On X11, where the server shares memory with us, present() puts the
// frames on the screen past the backing store, through a window of the
// surface's own (DirectSurface), as long as no widget without a window of
// its own lies over the surface; otherwise, and on every other platform,
// it repaints the widget. Whatever goes wrong there, the surface goes back
// to the backing store for good.
class SurfaceWidget : public QWidget {
    Q_OBJECT

public:
    explicit SurfaceWidget(QWidget *parent = nullptr);
    ~SurfaceWidget() override;

    // The surface the engine draws on; its size follows the widget.
    PlaneCanvas &canvas() { return canvas_; }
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
    // Makes a widget lying over the surface one that shows over frames put
    // on the screen past the backing store: it gets a window of its own.
    void keepShownOver(QWidget &widget);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void followDevicePixelRatio();
    bool showDirectly(QPainter &painter, const QRegion &region);
    // Puts the frame on the screen through the surface's own window,
    // when it can.
    bool presentDirectly(const QRegion &changed);
    // Whether the frames' own window is shown.
    bool presentsDirectly() const;
    // The visible widgets of the window that lie over the surface.
    std::vector<QWidget *> widgetsOver() const;
    static bool allHaveWindows(const std::vector<QWidget *> &widgets);
    QRegion deviceRegion(const QRegion &region) const;
    // The surface's place in its window, in device pixels.
    QRect deviceGeometry() const;
    // Back to the backing store until the next frame, or for good.
    void hideDirect();
    void dropDirect();
    // Repaints the widgets over the surface where the frames changed what
    // lies under them.
    void repaintOver(const std::vector<QWidget *> &over);

    QColor backColor_ = Qt::white;
    QColor foreColor_ = Qt::black;
    PlaneCanvas canvas_;
    QPoint textPosition_;
    // Where a repaint composes a band of the picture; grown as needed.
    QImage band_;
    std::unique_ptr<DirectSurface> direct_;
    bool directTried_ = false;
    // The widgets over the surface are being repainted from the backing
    // store, after the frame went past it.
    bool repaintingOver_ = false;
    // What the frames changed under the widgets over the surface since
    // they were last repainted, and the frames to go before the next
    // repaint of them.
    QRegion overDue_;
    int overFramesToWait_ = 0;
    QTimer overTimer_;
};

} // namespace dedurovaz
