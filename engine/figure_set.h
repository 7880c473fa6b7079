#pragma once

#include <array>
#include <cstdint>

#include "platform/runtime/colour.h"

namespace dedurovaz {

constexpr int kMaxFigures = 30;
// The figures of a run when nothing else is chosen: the count box's default.
constexpr std::int16_t kDefaultCount = 1;
// A figure has at least kMinPoints vertices and the vertex arrays hold
// kMaxPoints.
constexpr int kMinPoints = 3;
constexpr int kMaxPoints = 30;
// The degrees every figure turns by in each frame when rotation is on.
constexpr std::int16_t kRotationStep = 3;
constexpr int kX = 1; // coordinate index of X in the vertex arrays
constexpr int kY = 2; // coordinate index of Y

// The 4-byte real nearest to 3.141592, the angle constant the cosine and
// sine tables are built with. It is deliberately not the float nearest pi
// (3.14159274...): the figures' whole-degree positions depend on it.
constexpr double kAngleConstant = 3.1415920257568359375;

// A figure count and a vertex count held to what the arrays hold, so that a
// loop over a figure set made by hand never leaves them.
constexpr int heldFigureCount(int figs) { return figs < 0 ? 0 : (figs > kMaxFigures ? kMaxFigures : figs); }
constexpr int heldPointCount(int npts) { return npts < 0 ? 0 : (npts > kMaxPoints ? kMaxPoints : npts); }

// Per-figure arrays, indexed 1..30; element 0 is never used.
template <typename T>
using PerFigure = std::array<T, kMaxFigures + 1>;

// Vertex coordinates by figure (0..30), coordinate (kX, kY; 0 unused) and
// vertex (1..30; 0 unused).
using VertexArray = std::array<std::array<std::array<float, kMaxPoints + 1>, 3>, kMaxFigures + 1>;

// One run's figures: the whole state of a run, created zeroed when a run
// starts and dropped when it ends. A plain value, so a frame can be saved,
// compared and replayed.
struct FigureSet {
    std::int16_t figs = 0;

    PerFigure<std::int16_t> npts{};
    PerFigure<std::int16_t> cx{};
    PerFigure<std::int16_t> cy{};
    PerFigure<std::int16_t> rad{};
    PerFigure<std::int16_t> minrad{};
    PerFigure<std::int16_t> maxrad{};
    PerFigure<std::int16_t> raddir{};
    PerFigure<std::int16_t> movedir{};
    PerFigure<Colour> figcolor{};
    PerFigure<float> ang{};
    PerFigure<float> angstep{};
    PerFigure<float> rotstep{};

    VertexArray vert{};
    VertexArray oldvert{};

    std::array<float, 361> costab{};
    std::array<float, 361> sintab{};
};

// The settings of one run, read from the panel once when it starts.
struct RunSettings {
    std::int16_t figs = kDefaultCount;
    bool manual = false;
    std::int16_t rotationStep = kRotationStep; // 0 with rotation off
    bool movement = true;
    bool dilate = true;
};

} // namespace dedurovaz
