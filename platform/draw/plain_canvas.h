#pragma once

#include "platform/runtime/canvas.h"
#include "platform/draw/surface_image.h"

#include <QImage>
#include <QSize>

namespace dedurovaz {

// The drawing surface drawn the plain way: each line straight into a QImage
// one pixel at a time, every pixel tested against the surface. Its pixels
// are those of the rule in platform/draw/line_raster.h and nothing else, and
// its surface keeps the geometry of SurfaceImage, exactly as PlaneCanvas
// does: it is the reference that the faster canvas is checked against.
class PlainCanvas final : public Canvas {
public:
    // A surface of the given logical size filled with the background colour.
    PlainCanvas(QSize size, Colour backColor, double devicePixelRatio = 1.0);

    double scaleWidth() const override { return surface_.size().width(); }
    double scaleHeight() const override { return surface_.size().height(); }
    Colour backColor() const override { return surface_.backColor(); }
    void clear() override { surface_.fill(); }
    void line(float x1, float y1, float x2, float y2, Colour colour) override;

    void setBackColor(Colour colour) { surface_.setBackColor(colour); }
    void resize(QSize size) { surface_.resize(size); }
    void setDevicePixelRatio(double ratio) { surface_.setDevicePixelRatio(ratio); }
    QSize size() const { return surface_.size(); }

    // The whole image in device pixels, carrying the ratio; it may be
    // drawn on with QPainter.
    const QImage &image() const { return surface_.image(); }
    QImage &image() { return surface_.image(); }

private:
    SurfaceImage surface_;
};

} // namespace dedurovaz
