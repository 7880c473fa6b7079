#pragma once

#include "platform/runtime/colour.h"

namespace dedurovaz {

// The drawing surface the figures are drawn on: pixels with the origin at the
// top left and Y growing downwards. Lines are one pixel wide, not
// antialiased, with both endpoints drawn, and an erase (the same line in the
// background colour) removes exactly the pixels its draw set.
class Canvas {
public:
    virtual ~Canvas() = default;

    // The surface size in pixels, read afresh at each use.
    virtual double scaleWidth() const = 0;
    virtual double scaleHeight() const = 0;

    virtual Colour backColor() const = 0;

    // Fills the surface with the background colour.
    virtual void clear() = 0;

    // A line between two points given in pixels (rounded to whole pixels),
    // clipped to the surface; any coordinates are safe.
    virtual void line(float x1, float y1, float x2, float y2, Colour colour) = 0;
};

} // namespace dedurovaz
