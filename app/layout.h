#pragma once

#include <string_view>

#include <QRect>
#include <QString>
#include <QWidget>

// The window's layout: the object name and the place of every control, in
// pixels. Places are relative to the window's client area, except the
// option buttons', which lie within their frame. Every control is placed
// from here and nowhere else gives a control's place: the rows of the
// manual table below the first follow from row 0 (each 5 pixels under the
// one above), and the load button is moved under the last row before it is
// first shown. Scripts and tests find controls by their names, their access
// keys or their accessible names, never by these numbers.
namespace dedurovaz {

struct ControlPlace {
    std::string_view name;
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// The client area the layout was made for; the window is maximised at load.
inline constexpr int kDesignWidth = 737;
inline constexpr int kDesignHeight = 479;

inline constexpr ControlPlace kLayout[] = {
    {"frGeneration", 32, 32, 305, 57},
    {"optGenAut", 16, 16, 105, 33},
    {"optGenMan", 168, 16, 81, 33},
    {"frRotation", 32, 104, 305, 57},
    {"optRotYes", 16, 16, 81, 33},
    {"optRotNo", 168, 16, 81, 33},
    {"frMovement", 32, 176, 305, 57},
    {"optMovYes", 16, 16, 81, 33},
    {"optMovNo", 168, 16, 81, 33},
    {"frDilate", 32, 248, 305, 57},
    {"optDilYes", 16, 16, 81, 33},
    {"optDilNo", 168, 16, 81, 33},
    {"lblNumFigs", 32, 320, 161, 25},
    {"txtNumfigs", 216, 320, 33, 27},
    {"vsNumFigs", 256, 320, 17, 25},
    {"lblRunTime", 32, 360, 161, 25},
    {"txtRunTime", 208, 360, 41, 25},
    {"cmdStart", 32, 400, 105, 33},
    {"cmdBye", 32, 440, 105, 33},
    {"cmdBored", 0, 0, 81, 49},
    {"lblPts", 384, 32, 41, 25},
    {"lblX", 432, 32, 41, 25},
    {"lblY", 480, 32, 41, 25},
    {"lblRadius", 528, 32, 49, 25},
    {"lblFigI", 344, 64, 41, 25},
    {"txtPts", 384, 64, 41, 25},
    {"txtX", 432, 64, 41, 25},
    {"txtY", 480, 64, 41, 25},
    {"txtRad", 528, 64, 41, 25},
    {"cmdFileIO", 416, 96, 81, 33},
    {"dirDir", 640, 16, 137, 114},
    {"fFiles", 640, 160, 145, 134},
};

consteval bool namesAreUnique()
{
    for (const ControlPlace &a : kLayout)
        for (const ControlPlace &b : kLayout)
            if (&a != &b && a.name == b.name)
                return false;
    return true;
}
static_assert(namesAreUnique(), "two controls of the layout share a name");

// A control's entry in the layout, looked up while the program is
// compiled: a name that is not in the layout does not compile.
consteval ControlPlace layoutOf(std::string_view name)
{
    for (const ControlPlace &place : kLayout)
        if (place.name == name)
            return place;
    throw "no control of that name in the layout";
}

inline QRect rectOf(const ControlPlace &place) { return {place.left, place.top, place.width, place.height}; }

// Gives a control its name and its place from the layout; returns it.
template <typename Control>
Control *placed(Control *control, const ControlPlace &place)
{
    control->setObjectName(QString::fromLatin1(place.name.data(), static_cast<qsizetype>(place.name.size())));
    control->setGeometry(rectOf(place));
    return control;
}

} // namespace dedurovaz
