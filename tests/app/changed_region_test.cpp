/*
 * Checks the region computed from the old and new vertices of figures. A helper builds a set with
 * one figure, and the tests hand it over together with the bounds of an 800 by 600 area. The
 * region has to stay inside those bounds, leave out a distant point, become the whole bounds on a
 * NaN and be empty without figures.
 */
#include "app/changed_region.h"

#include <limits>

#include <QRegion>
#include <gtest/gtest.h>

#include "engine/figure_set.h"
#include "tests/support/figure_set_builder.h"

namespace dedurovaz {
namespace {

// A figure set whose figure 1 has the given old and new vertex 1..3.
FigureSet triangle(std::array<QPointF, 3> old, std::array<QPointF, 3> now)
{
    // The builder takes the new vertices first and the old ones second, the reverse of this
    // function's parameters.
    const auto point = [](QPointF p) { return std::pair{static_cast<float>(p.x()), static_cast<float>(p.y())}; };
    return FigureSetBuilder()
        .figure(3)
        .vertices({point(now[0]), point(now[1]), point(now[2])}, {point(old[0]), point(old[1]), point(old[2])})
        .build();
}

TEST(ChangedRegionTest, CoversTheOldAndNewChordsOfEveryFigure)
{
    const QRect bounds(0, 0, 800, 600);
    struct Case {
        const char *name;
        std::array<QPointF, 3> old;
        std::array<QPointF, 3> now;
        QRect mustCover;
    };
    // Far beyond the range of int, so converting such a vertex before limiting it would be
    // undefined behaviour.
    const float huge = 1.0e30F;
    const Case cases[] = {
        {"first frame: old vertices all at the origin", {{{0, 0}, {0, 0}, {0, 0}}},
         {{{100.4, 200.6}, {150, 250}, {120.5, 180}}}, QRect(QPoint(0, 0), QPoint(151, 251))},
        {"moved figure", {{{300, 300}, {340, 320}, {310, 350}}}, {{{302, 301}, {342, 321}, {312, 351}}},
         QRect(QPoint(300, 300), QPoint(342, 351))},
        {"vertices past the edges are clipped", {{{-50, -50}, {850, 10}, {10, 650}}},
         {{{-40, -40}, {860, 20}, {20, 660}}}, bounds},
        {"vertices far outside do not overflow", {{{-huge, 0}, {huge, 0}, {0, huge}}},
         {{{-huge, 0}, {huge, 0}, {0, huge}}}, bounds},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QRegion region = changedRegion(triangle(c.old, c.now), bounds);
        EXPECT_TRUE(region.contains(c.mustCover)) << region.boundingRect().x() << "," << region.boundingRect().y();
        // An empty region fails here too, because QRect does not count a null rectangle as
        // contained.
        EXPECT_TRUE(bounds.contains(region.boundingRect()));
    }
}

TEST(ChangedRegionTest, LeavesOutWhatNoFigureTouchesAndFallsBackOnNaN)
{
    const QRect bounds(0, 0, 800, 600);
    FigureSet figures = triangle({{{300, 300}, {340, 320}, {310, 350}}}, {{{302, 301}, {342, 321}, {312, 351}}});
    EXPECT_FALSE(changedRegion(figures, bounds).contains(QPoint(600, 100)));
    // One NaN coordinate in one figure is enough to give up the exact region.
    figures.vert[1][kX][2] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(changedRegion(figures, bounds), QRegion(bounds));
    // The NaN is still stored, so an empty result shows that figures beyond the count are not
    // looked at.
    figures.figs = 0;
    EXPECT_TRUE(changedRegion(figures, bounds).isEmpty());
}

} // namespace
} // namespace dedurovaz
