/*
 * Nothing is kept pending: a line's visible steps are found and set in the image before line()
 * returns.
 */
#include "platform/draw/plain_canvas.h"

namespace dedurovaz {

PlainCanvas::PlainCanvas(QSize size, Colour backColor, double devicePixelRatio)
    : surface_(size, backColor, devicePixelRatio)
{
}

void PlainCanvas::line(float x1, float y1, float x2, float y2, Colour colour)
{
    const LineSteps steps = surface_.lineSteps(x1, y1, x2, y2);
    if (steps.count == 0)
        return;
    QImage &image = surface_.image();
    auto *bits = reinterpret_cast<QRgb *>(image.bits());
    // Counted in pixels, as bits points to QRgb: 400 bytes a row make a stride of 100.
    const std::ptrdiff_t stride = image.bytesPerLine() / std::ptrdiff_t(sizeof(QRgb));
    drawStepsPlainly(steps, bits, stride, image.width(), image.height(), pixelOf(colour));
}

} // namespace dedurovaz
