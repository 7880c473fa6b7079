#pragma once

#include "platform/runtime/canvas.h"
#include "platform/ui/plain_canvas.h"
#include "platform/ui/qimage_canvas.h"

namespace dedurovaz {

// Gives every line to two canvases of the same size: the one whose pixels
// are checked and the plain one that is their reference. The engine reads
// the size and the background from the first.
class FastAndPlain final : public Canvas {
public:
    FastAndPlain(QImageCanvas &fast, PlainCanvas &plain) : fast_(fast), plain_(plain) {}

    double scaleWidth() const override { return fast_.scaleWidth(); }
    double scaleHeight() const override { return fast_.scaleHeight(); }
    Colour backColor() const override { return fast_.backColor(); }
    void clear() override
    {
        fast_.clear();
        plain_.clear();
    }
    void line(float x1, float y1, float x2, float y2, Colour colour) override
    {
        fast_.line(x1, y1, x2, y2, colour);
        plain_.line(x1, y1, x2, y2, colour);
    }

private:
    QImageCanvas &fast_;
    PlainCanvas &plain_;
};

} // namespace dedurovaz
