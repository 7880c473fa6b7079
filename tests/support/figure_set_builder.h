#pragma once

#include <cstdint>
#include <initializer_list>
#include <limits>
#include <memory>
#include <optional>
#include <ostream>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/figure_set.h"
#include "engine/generation.h"
#include "platform/runtime/colour.h"

namespace dedurovaz {

// One figure's fields as a figure set holds them at its index: a plain value
// that a test writes down in full, or reads back from a set to compare.
struct Figure {
    std::int16_t npts = 0;
    std::int16_t cx = 0;
    std::int16_t cy = 0;
    std::int16_t rad = 0;
    std::int16_t minrad = 0;
    std::int16_t maxrad = 0;
    std::int16_t raddir = 0;
    std::int16_t movedir = 0;
    Colour figcolor = 0;
    float ang = 0;
    float angstep = 0;
    float rotstep = 0;

    bool operator==(const Figure &) const = default;
};

inline void PrintTo(const Figure &f, std::ostream *out)
{
    *out << "{npts " << f.npts << ", centre (" << f.cx << ", " << f.cy << "), rad " << f.rad << " in ["
         << f.minrad << ", " << f.maxrad << "] raddir " << f.raddir << ", movedir " << f.movedir << ", colour 0x"
         << std::hex << f.figcolor << std::dec << ", ang " << f.ang << " angstep " << f.angstep << " rotstep "
         << f.rotstep << "}";
}

// Figure i of a set (1..30).
inline Figure figureAt(const FigureSet &set, int i)
{
    if (i < 1 || i > kMaxFigures) {
        ADD_FAILURE() << "figure " << i << " asked for: a figure index runs from 1 to 30";
        return {};
    }
    const auto index = static_cast<std::size_t>(i);
    return {set.npts[index],   set.cx[index],     set.cy[index],       set.rad[index],
            set.minrad[index], set.maxrad[index], set.raddir[index],   set.movedir[index],
            set.figcolor[index], set.ang[index],  set.angstep[index],  set.rotstep[index]};
}

// Figures 1..figs of a set, figs held to what the arrays hold.
inline std::vector<Figure> figuresOf(const FigureSet &set)
{
    std::vector<Figure> figures;
    for (int i = 1; i <= heldFigureCount(set.figs); ++i)
        figures.push_back(figureAt(set, i));
    return figures;
}

// A figure set made by hand, one figure after another:
//
//   const FigureSet figures = FigureSetBuilder()
//       .figure(4).at(350, 100).radius(20).pulsing(19, 21, 1).heading(4).turning(3).colour(rgb(200, 0, 0))
//       .figure(3).at(100, 100).radius(10)
//       .build();
//
// figure(npts) starts the next figure with every field zero but its points
// and the angle step between them (360 / npts, as a run computes it); the
// calls after it set the fields of that figure. The set's figs is the number
// of figures made unless count() says otherwise, and its cosine and sine
// tables are filled, so that a frame can be drawn from it at once.
class FigureSetBuilder {
public:
    FigureSetBuilder &figure(int npts)
    {
        Figure next;
        next.npts = fit(npts);
        next.angstep = npts > 0 ? static_cast<float>(360.0 / npts) : 0.0F;
        return figure(next);
    }
    FigureSetBuilder &figure(const Figure &whole)
    {
        if (figures_.size() == std::size_t{kMaxFigures})
            ADD_FAILURE() << "a figure set holds 30 figures";
        else
            figures_.push_back(whole);
        return *this;
    }

    FigureSetBuilder &at(int cx, int cy)
    {
        last().cx = fit(cx);
        last().cy = fit(cy);
        return *this;
    }
    // The radius alone; its limits and direction stay as they are.
    FigureSetBuilder &radius(int rad)
    {
        last().rad = fit(rad);
        return *this;
    }
    FigureSetBuilder &pulsing(int minrad, int maxrad, int raddir)
    {
        last().minrad = fit(minrad);
        last().maxrad = fit(maxrad);
        last().raddir = fit(raddir);
        return *this;
    }
    FigureSetBuilder &heading(int movedir)
    {
        last().movedir = fit(movedir);
        return *this;
    }
    // The degrees it turns by in each frame, and where it starts.
    FigureSetBuilder &turning(float rotstep, float ang = 0)
    {
        last().rotstep = rotstep;
        last().ang = ang;
        return *this;
    }
    FigureSetBuilder &angleStep(float angstep)
    {
        last().angstep = angstep;
        return *this;
    }
    FigureSetBuilder &colour(Colour figcolor)
    {
        last().figcolor = figcolor;
        return *this;
    }
    // The figure's vertices as the last frame left them, (x, y) from vertex
    // 1 on: the ones it drew, and the ones it erased.
    FigureSetBuilder &vertices(std::initializer_list<std::pair<float, float>> now,
                               std::initializer_list<std::pair<float, float>> old)
    {
        if (now.size() > std::size_t{kMaxPoints} || old.size() > std::size_t{kMaxPoints}) {
            ADD_FAILURE() << "a figure has at most 30 vertices";
            return *this;
        }
        last();
        vertices_.resize(figures_.size());
        vertices_.back() = {std::vector(now), std::vector(old)};
        return *this;
    }

    // The set's figs, when it is to differ from the figures made: fewer, to
    // see that the ones past it are left alone, or past 30, as only a set
    // made by hand can be.
    FigureSetBuilder &count(int figs)
    {
        figs_ = fit(figs);
        return *this;
    }

    FigureSet build() const
    {
        FigureSet set;
        fill(set);
        return set;
    }
    // The same on the heap, for a test that keeps several sets at once.
    std::unique_ptr<FigureSet> buildOnHeap() const
    {
        auto set = std::make_unique<FigureSet>();
        fill(*set);
        return set;
    }

private:
    struct Vertices {
        std::vector<std::pair<float, float>> now, old;
    };

    Figure &last()
    {
        if (figures_.empty()) {
            ADD_FAILURE() << "figure() comes before the fields of a figure";
            figure(0);
        }
        return figures_.back();
    }

    static std::int16_t fit(int value)
    {
        if (value < std::numeric_limits<std::int16_t>::min() || value > std::numeric_limits<std::int16_t>::max())
            ADD_FAILURE() << value << " given: a figure's fields are 16-bit";
        return static_cast<std::int16_t>(value);
    }

    void fill(FigureSet &set) const
    {
        fillTables(set);
        set.figs = figs_ ? *figs_ : static_cast<std::int16_t>(figures_.size());
        for (std::size_t k = 0; k < figures_.size(); ++k) {
            const std::size_t i = k + 1;
            const Figure &f = figures_[k];
            set.npts[i] = f.npts;
            set.cx[i] = f.cx;
            set.cy[i] = f.cy;
            set.rad[i] = f.rad;
            set.minrad[i] = f.minrad;
            set.maxrad[i] = f.maxrad;
            set.raddir[i] = f.raddir;
            set.movedir[i] = f.movedir;
            set.figcolor[i] = f.figcolor;
            set.ang[i] = f.ang;
            set.angstep[i] = f.angstep;
            set.rotstep[i] = f.rotstep;
        }
        for (std::size_t k = 0; k < vertices_.size(); ++k) {
            const std::size_t i = k + 1;
            for (std::size_t v = 0; v < vertices_[k].now.size(); ++v) {
                set.vert[i][kX][v + 1] = vertices_[k].now[v].first;
                set.vert[i][kY][v + 1] = vertices_[k].now[v].second;
            }
            for (std::size_t v = 0; v < vertices_[k].old.size(); ++v) {
                set.oldvert[i][kX][v + 1] = vertices_[k].old[v].first;
                set.oldvert[i][kY][v + 1] = vertices_[k].old[v].second;
            }
        }
    }

    std::vector<Figure> figures_;
    std::vector<Vertices> vertices_; // by figure; a figure past its end has none set
    std::optional<std::int16_t> figs_;
};

} // namespace dedurovaz
