#pragma once

#include "platform/runtime/canvas.h"
#include "platform/draw/plain_canvas.h"
#include "platform/draw/plane_canvas.h"

#include <initializer_list>
#include <vector>

namespace dedurovaz {

// Gives every line to canvases of the same size: the plane canvases whose
// pixels are checked (with different numbers of workers, say) and the
// plain one that is their reference. The engine reads the size and the
// background from the first.
class FastAndPlain final : public Canvas {
public:
    FastAndPlain(std::initializer_list<PlaneCanvas *> fast, PlainCanvas &plain) : fast_(fast), plain_(plain) {}

    double scaleWidth() const override { return fast_.front()->scaleWidth(); }
    double scaleHeight() const override { return fast_.front()->scaleHeight(); }
    Colour backColor() const override { return fast_.front()->backColor(); }
    void clear() override
    {
        for (PlaneCanvas *fast : fast_)
            fast->clear();
        plain_.clear();
    }
    void line(float x1, float y1, float x2, float y2, Colour colour) override
    {
        for (PlaneCanvas *fast : fast_)
            fast->line(x1, y1, x2, y2, colour);
        plain_.line(x1, y1, x2, y2, colour);
    }

private:
    std::vector<PlaneCanvas *> fast_;
    PlainCanvas &plain_;
};

} // namespace dedurovaz
