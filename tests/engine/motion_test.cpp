/*
 * Checks the two steps that animate figures: dilateshrink, which pulses the radii, and movecalc,
 * which moves the centres and changes the direction codes. Both work in place on arrays whose
 * figures run from index 1 to figs, so the result of one call is the input of the next and the
 * expected sequences hold only in order. Within movecalc a figure takes its step, is tested
 * against the edges it heads for and then against the other figures, all before the next figure
 * has its turn. The case tables trace this call by call, and a random run at the end checks the
 * limits that must hold for other inputs.
 */
#include "engine/motion.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <ostream>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "engine/figure_set.h"
#include "tests/support/engine_test_doubles.h"
#include "tests/support/figure_set_builder.h"

namespace dedurovaz {
namespace {

// Held as int so that sums such as kInt16Min + 6 in the tables are worked out without wrapping.
constexpr int kInt16Min = std::numeric_limits<std::int16_t>::min();
constexpr int kInt16Max = std::numeric_limits<std::int16_t>::max();

// ---------------------------------------------------------------- pulsing

struct PulseCase {
    const char *name;
    std::int16_t rad;
    std::int16_t raddir;
    std::int16_t minrad;
    std::int16_t maxrad;
    std::vector<int> radii;  // the radius after each call
    std::int16_t finalRaddir; // raddir after the last call
};

// A call first compares the radius with the limit it is heading for, turns if the limit is reached
// or passed, and only then steps. With limits 3 and 6, a growing 4 becomes 5 and 6, and the next
// call turns and gives 5. With equal limits of 50 the first call turns at once and gives 49, so
// the radius swings outside its limits by one.
TEST(DilateShrink, RadiusSequences)
{
    // Only the limit ahead is tested. A radius of 1 that is growing below minrad 3 simply carries
    // on to 6, and one of 9 that is shrinking above maxrad 6 carries on down to 3.
    const PulseCase cases[] = {
        {"limits 3 and 6, growing", 4, 1, 3, 6, {5, 6, 5, 4, 3, 4, 5, 6, 5}, -1},
        {"limits 3 and 6, shrinking", 4, -1, 3, 6, {3, 4, 5, 6, 5, 4, 3, 4}, 1},
        {"equal limits, growing", 50, 1, 50, 50, {49, 50, 49, 50}, 1},
        {"equal limits, shrinking", 50, -1, 50, 50, {51, 50, 51, 50}, -1},
        {"radius 0, growing", 0, 1, 0, 0, {-1, 0, -1, 0}, 1},
        {"radius 0, shrinking", 0, -1, 0, 0, {1, 0, 1, 0}, -1},
        {"limits 1 and 2, growing", 1, 1, 1, 2, {2, 1, 2, 1, 2}, 1},
        {"limits 1 and 2, shrinking", 1, -1, 1, 2, {2, 1, 2, 1, 2}, 1},
        {"raddir 0 counts as growing", 5, 0, 3, 6, {6, 5}, -1},
        {"raddir 7 counts as growing", 6, 7, 3, 6, {5, 4}, -1},
        {"above maxrad while growing", 9, 1, 3, 6, {8, 7, 6, 5, 4, 3, 4}, 1},
        {"below minrad while shrinking", 0, -1, 3, 6, {1, 2, 3, 4, 5, 6, 5}, -1},
        {"below minrad while growing", 1, 1, 3, 6, {2, 3, 4, 5, 6, 5}, -1},
        {"above maxrad while shrinking", 9, -1, 3, 6, {8, 7, 6, 5, 4, 3, 4}, 1},
        // At the ends of the 16-bit range the turn happens but a step that
        // would leave the range is not taken.
        {"turn at 32767", 32767, -1, 32767, 32767, {32767, 32766, 32767, 32766}, -1},
        {"turn at -32768", -32768, 1, -32768, -32768, {-32768, -32767, -32768, -32767}, 1},
        {"grow up to 32767", 32765, 1, 0, 32767, {32766, 32767, 32766}, -1},
    };
    for (const PulseCase &c : cases) {
        SCOPED_TRACE(c.name);
        FigureSet f = FigureSetBuilder().figure(3).radius(c.rad).pulsing(c.minrad, c.maxrad, c.raddir).build();
        std::vector<int> radii;
        for (std::size_t call = 0; call < c.radii.size(); ++call) {
            dilateshrink(f.figs, f.rad, f.raddir, f.minrad, f.maxrad);
            radii.push_back(f.rad[1]);
        }
        // The whole sequence is compared at once, so a failure shows every radius and not just the
        // first wrong one.
        EXPECT_EQ(radii, c.radii);
        EXPECT_EQ(f.raddir[1], c.finalRaddir);
        // The limits are input only; a pulse must not alter them.
        EXPECT_EQ(f.minrad[1], c.minrad);
        EXPECT_EQ(f.maxrad[1], c.maxrad);
    }
}

TEST(DilateShrink, StepsOnlyFiguresUpToFigs)
{
    // All slots are filled first and figs is lowered afterwards, so the slots above figs hold real
    // values that a loop running too far would visibly change.
    FigureSetBuilder figures;
    for (int i = 1; i <= kMaxFigures; ++i)
        figures.figure(3).radius(10 + i).pulsing(5, 60, i % 2 == 0 ? 1 : -1);
    FigureSet f = figures.build();
    const FigureSet before = f;

    f.figs = 0;
    dilateshrink(f.figs, f.rad, f.raddir, f.minrad, f.maxrad);
    EXPECT_EQ(f.rad, before.rad);
    EXPECT_EQ(f.raddir, before.raddir);

    f.figs = 3;
    dilateshrink(f.figs, f.rad, f.raddir, f.minrad, f.maxrad);
    EXPECT_EQ(f.figs, 3);
    // The starting radii are 11, 12 and 13, with odd figures shrinking and even ones growing,
    // which gives 10, 13 and 12.
    EXPECT_EQ(f.rad[1], 10);
    EXPECT_EQ(f.rad[2], 13);
    EXPECT_EQ(f.rad[3], 12);
    for (int i = 4; i <= kMaxFigures; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(f.rad[i], before.rad[i]);
        EXPECT_EQ(f.raddir[i], before.raddir[i]);
    }
    // Index 0 is not a figure and must stay untouched.
    EXPECT_EQ(f.rad[0], 0);
}

// --------------------------------------------------------------- movement

// A moving figure: its centre, direction code and radius.
struct Moving {
    int cx;
    int cy;
    // Codes 1 to 12 stand for steps (dx, dy), with Y growing downwards: 1 is (1, -2), 3 is (2,
    // -1), 6 is (1, 2) and 9 is (-2, 1). Codes 6 apart are exact opposites.
    int code;
    int rad;
};

// The part of a figure that movecalc may change. The comparison lets whole vectors of places be
// checked in one expectation.
struct Place {
    int cx;
    int cy;
    int code;
    bool operator==(const Place &) const = default;
};

// GoogleTest finds this by argument-dependent lookup and uses it to print a place in a failure
// message, so it has to stay in the same namespace as Place.
void PrintTo(const Place &p, std::ostream *os) { *os << "(" << p.cx << ", " << p.cy << ") code " << p.code; }

struct MoveCase {
    const char *name;
    double width;
    double height;
    std::vector<Moving> figures;
    std::vector<std::vector<Place>> afterCall; // every figure's place after each call
};

// The first entry of the list becomes figure 1. That order matters, because movecalc handles
// figures in turn and later ones see the new positions of earlier ones.
FigureSet makeSet(const std::vector<Moving> &figures)
{
    FigureSetBuilder set;
    for (const Moving &figure : figures)
        set.figure(3).at(figure.cx, figure.cy).heading(figure.code).radius(figure.rad);
    return set.build();
}

void moveOnce(FigureSet &f, const Canvas &canvas) { movecalc(f.figs, f.cx, f.cy, f.movedir, f.rad, canvas); }

// One figure set lives through all calls of a case, so an error in an early call usually shows
// again in the later ones; the first failing call is the one to look at.
void runMoveCases(std::span<const MoveCase> cases)
{
    for (const MoveCase &c : cases) {
        SCOPED_TRACE(c.name);
        FakeCanvas canvas(c.width, c.height);
        FigureSet f = makeSet(c.figures);
        for (std::size_t call = 0; call < c.afterCall.size(); ++call) {
            SCOPED_TRACE("call " + std::to_string(call + 1));
            moveOnce(f, canvas);
            std::vector<Place> places;
            for (int i = 1; i <= f.figs; ++i)
                places.push_back({f.cx[i], f.cy[i], f.movedir[i]});
            EXPECT_EQ(places, c.afterCall[call]);
        }
        // The count and the radii are only read by the movement step and must come out as they
        // went in.
        EXPECT_EQ(f.figs, static_cast<std::int16_t>(c.figures.size()));
        for (std::size_t k = 0; k < c.figures.size(); ++k)
            EXPECT_EQ(f.rad[k + 1], c.figures[k].rad);
    }
}

// A figure crosses an edge only when its rim goes beyond it. With radius 20, a centre at 20
// touches the top and keeps its code; at 19 the rim is at -1 and code 11 becomes 8. The step that
// crosses is kept, and the new code takes effect in the next call.
TEST(MoveCalc, CallByCall)
{
    // In the corner case code 1 goes to (981, 19) and turns to 6 at the top, and the right edge
    // waits until the next call, where 982 + 20 exceeds 1000 and 6 becomes 7. In the head-on pair,
    // call 5 has figure 1 meet a figure 2 that has not moved yet, 16 away, and reverse; figure 2
    // then steps to 18 away and keeps its code. For a radius sum of 20, 16 is close and 18 is not.
    const MoveCase cases[] = {
        {"touching the top is not crossing it",
         1000, 1000, {{500, 21, 11, 20}},
         {{{499, 20, 11}}, {{498, 19, 8}}, {{497, 20, 8}}}},
        {"touching the right is not crossing it",
         1000, 1000, {{978, 500, 3, 20}},
         {{{980, 499, 3}}, {{982, 498, 10}}, {{980, 497, 10}}}},
        {"touching the bottom is not crossing it",
         1000, 1000, {{500, 979, 5, 20}},
         {{{501, 980, 5}}, {{502, 981, 2}}, {{503, 980, 2}}}},
        {"touching the left is not crossing it",
         1000, 1000, {{22, 500, 9, 20}},
         {{{20, 501, 9}}, {{18, 502, 4}}, {{20, 503, 4}}}},
        {"the size is compared as a real",
         1000, 999.6, {{500, 979, 5, 20}},
         {{{501, 980, 2}}}},
        {"corner from code 1: top first, then right",
         1000, 1000, {{980, 21, 1, 20}},
         {{{981, 19, 6}}, {{982, 21, 7}}, {{981, 23, 7}}}},
        {"taller than the surface drifts sideways",
         1000, 100, {{500, 50, 3, 60}},
         {{{502, 49, 4}}, {{504, 50, 3}}, {{506, 49, 4}}, {{508, 50, 3}}}},
        {"every direction steps by its own dx and dy",
         1000, 1000,
         {{100, 100, 1, 1}, {200, 100, 2, 1}, {300, 100, 3, 1}, {400, 100, 4, 1},
          {500, 100, 5, 1}, {600, 100, 6, 1}, {100, 200, 7, 1}, {200, 200, 8, 1},
          {300, 200, 9, 1}, {400, 200, 10, 1}, {500, 200, 11, 1}, {600, 200, 12, 1}},
         {{{101, 98, 1}, {201, 99, 2}, {302, 99, 3}, {402, 101, 4},
           {501, 101, 5}, {601, 102, 6}, {99, 202, 7}, {199, 201, 8},
           {298, 201, 9}, {398, 199, 10}, {499, 199, 11}, {599, 198, 12}}}},
        {"a code outside 1..12 neither moves nor reflects",
         100, 100, {{-50, 500, 0, 10}, {500, -50, 13, 10}, {50, 50, -3, 10}},
         {{{-50, 500, 0}, {500, -50, 13}, {50, 50, -3}}}},
        {"code 0 is reversed to 6 and then moves",
         1000, 1000, {{100, 100, 0, 10}, {110, 100, 0, 10}},
         {{{100, 100, 6}, {110, 100, 6}}, {{101, 102, 12}, {111, 102, 12}}}},
        {"radii 5 and 5, 8 apart across and down: close",
         1000, 1000, {{100, 100, 0, 5}, {108, 108, 0, 5}},
         {{{100, 100, 6}, {108, 108, 6}}}},
        {"radii 5 and 5, 9 apart across and level: not close",
         1000, 1000, {{100, 100, 0, 5}, {109, 100, 0, 5}},
         {{{100, 100, 0}, {109, 100, 0}}}},
        {"radii 5 and 5, 9 apart down: not close",
         1000, 1000, {{100, 100, 0, 5}, {100, 109, 0, 5}},
         {{{100, 100, 0}, {100, 109, 0}}}},
        {"radii 4 and 6, same centre: close",
         1000, 1000, {{100, 100, 0, 4}, {100, 100, 0, 6}},
         {{{100, 100, 6}, {100, 100, 6}}}},
        {"head-on pair",
         2000, 2000, {{100, 100, 3, 10}, {130, 100, 9, 10}},
         {{{102, 99, 3}, {128, 101, 9}},
          {{104, 98, 3}, {126, 102, 9}},
          {{106, 97, 3}, {124, 103, 9}},
          {{108, 96, 9}, {122, 104, 3}},
          {{106, 97, 3}, {124, 103, 3}},
          {{108, 96, 9}, {126, 102, 3}},
          {{106, 97, 9}, {128, 101, 3}},
          {{104, 98, 9}, {130, 100, 3}}}},
        {"reflected at the right, then reversed",
         1000, 1000, {{990, 500, 1, 10}, {985, 505, 0, 10}},
         {{{991, 498, 6}, {985, 505, 6}}}},
        {"close to two others keeps its code",
         1000, 1000, {{500, 500, 3, 10}, {505, 500, 0, 10}, {495, 500, 0, 10}},
         {{{502, 499, 3}, {505, 500, 12}, {495, 500, 12}}}},
        {"close to three others is reversed",
         1000, 1000, {{500, 500, 3, 10}, {505, 500, 0, 10}, {495, 500, 0, 10}, {500, 505, 0, 10}},
         {{{502, 499, 9}, {505, 500, 6}, {495, 500, 6}, {500, 505, 6}}}},
    };
    // Reversal happens once for every close neighbour, so an even number cancels out: next to two
    // others code 3 goes to 9 and back to 3, next to three it ends at 9.
    runMoveCases(cases);
}

TEST(MoveCalc, ChangesNothingAboveFigs)
{
    FakeCanvas canvas(1000, 1000);
    FigureSetBuilder figures;
    // All on one spot, so every pair is close.
    for (int i = 1; i <= kMaxFigures; ++i)
        figures.figure(3).at(500, 500).radius(10).heading(1 + (i - 1) % 12);
    FigureSet f = figures.build();
    const FigureSet before = f;

    // With no figures the call must leave even the first slot alone.
    f.figs = 0;
    moveOnce(f, canvas);
    EXPECT_EQ(f.cx, before.cx);
    EXPECT_EQ(f.cy, before.cy);
    EXPECT_EQ(f.movedir, before.movedir);

    f.figs = 2;
    moveOnce(f, canvas);
    EXPECT_EQ(f.figs, 2);
    // Figure 1 steps by (1, -2) and is close to figure 2 alone, so code 1 is reversed once to 7;
    // likewise code 2 becomes 8. Counting the figures above figs as neighbours would add further
    // reversals.
    EXPECT_EQ(f.cx[1], 501);
    EXPECT_EQ(f.movedir[1], 7);
    EXPECT_EQ(f.cx[2], 501);
    EXPECT_EQ(f.movedir[2], 8);
    for (int i = 3; i <= kMaxFigures; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(f.cx[i], before.cx[i]);
        EXPECT_EQ(f.cy[i], before.cy[i]);
        EXPECT_EQ(f.movedir[i], before.movedir[i]);
    }
}

// A figure is tested only against the edges it heads for, first top or bottom and then, if that
// test fails, left or right. The bottom test needs the height and the right test the width; top
// and left compare with 0 and read nothing.
TEST(MoveCalc, ReadsTheSizeAtEachTestThatUsesIt)
{
    struct Case {
        const char *name;
        Moving figure;
        int heightReads;
        int widthReads;
    };
    // The crossing cases follow from one step: code 5 takes 990 to 991, and 991 + 10 exceeds 1000;
    // code 10 takes 10 to 9, and 9 - 10 is below 0. Either result ends the edge tests for that
    // call.
    const Case cases[] = {
        {"bottom then right, neither holds", {500, 500, 4, 10}, 1, 1},
        {"top then right, neither holds", {500, 500, 3, 10}, 0, 1},
        {"bottom holds, no second test", {500, 990, 5, 10}, 1, 0},
        {"top holds, no second test", {500, 10, 10, 10}, 0, 0},
        {"top then left, neither holds", {500, 500, 11, 10}, 0, 0},
        {"bottom then left, neither holds", {500, 500, 8, 10}, 1, 0},
        {"code outside 1..12 makes no test", {500, 500, 0, 10}, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeCanvas canvas(1000, 1000);
        FigureSet f = makeSet({c.figure});
        moveOnce(f, canvas);
        EXPECT_EQ(canvas.heightReads, c.heightReads);
        EXPECT_EQ(canvas.widthReads, c.widthReads);
    }

    // The size is read afresh: a surface that shrinks under a figure
    // reflects it at the next call.
    FakeCanvas canvas(1000, 1000);
    FigureSet f = makeSet({{500, 500, 4, 10}});
    moveOnce(f, canvas);
    EXPECT_EQ(f.movedir[1], 4);
    // After the second step the centre is at 502 down, so its lower rim at 512 is beyond the new
    // height of 500 and code 4 becomes 3.
    canvas.resize(1000, 500);
    moveOnce(f, canvas);
    EXPECT_EQ(f.movedir[1], 3);
}

// ------------------------------------------------------ the 16-bit range

TEST(MoveCalc, CentresStopAtTheEndsOfTheRange)
{
    struct Case {
        const char *name;
        double height;
        Moving figure;
        int calls;
        int finalCx;
    };
    // From 32700 the end is 67 pixels away, so 34 calls of two pixels or 67 calls of one reach it.
    // The remaining calls up to 100 show that the centre holds there and does not wrap to the
    // other side.
    const Case cases[] = {
        // Taller than the surface: reflected at the top or bottom in every
        // call, it drifts sideways until its centre reaches the end of the
        // range, and stays there.
        {"drifting right", 100, {32700, 50, 3, 60}, 100, kInt16Max},
        {"drifting left", 100, {-32700, 50, 9, 60}, 100, kInt16Min},
        {"drifting right by one", 100, {32700, 50, 5, 60}, 100, kInt16Max},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeCanvas canvas(1000, c.height);
        FigureSet f = makeSet({c.figure});
        for (int call = 0; call < c.calls; ++call) {
            moveOnce(f, canvas);
            // With radius 60 on a height of 100 the figure always sticks out, so it must bounce by
            // a single pixel around 50. Leaving this band would mean that a reflection was missed
            // and the sideways drift no longer tests what it should.
            ASSERT_GE(f.cy[1], 49);
            ASSERT_LE(f.cy[1], 51);
        }
        EXPECT_EQ(f.cx[1], c.finalCx);
    }
}

// Every code's reflections, checked by the step it takes next: at the top or
// bottom the same dx and the opposite dy, at the left or right the same dy and
// the opposite dx.
TEST(MoveCalc, ReflectionsReverseOneComponentOfTheStep)
{
    // The step of each code is measured from movecalc itself, so this loop needs no second copy of
    // the direction table.
    for (int code = 1; code <= 12; ++code) {
        for (const bool topOrBottom : {true, false}) {
            SCOPED_TRACE("code " + std::to_string(code) + (topOrBottom ? " at the top or bottom" : " at the side"));
            FakeCanvas canvas(1000, 1000);
            // Find the first step on open ground.
            FigureSet probe = makeSet({{500, 500, code, 10}});
            moveOnce(probe, canvas);
            const int dx = probe.cx[1] - 500;
            const int dy = probe.cy[1] - 500;
            // A changed code would mean that an edge was met at 500, and the measured step could
            // not be relied on below.
            ASSERT_EQ(probe.movedir[1], code);

            // Put the figure one step short of the edge it heads for.
            const int x = topOrBottom ? 500 : (dx > 0 ? 990 : 10);
            const int y = topOrBottom ? (dy > 0 ? 990 : 10) : 500;
            FigureSet f = makeSet({{x, y, code, 10}});
            moveOnce(f, canvas);
            ASSERT_NE(f.movedir[1], code);
            const int reflected = f.movedir[1];
            const int x1 = f.cx[1];
            const int y1 = f.cy[1];
            // The first call still moved by the old step and only changed the code; this second
            // call shows the new one. Code 1 at the top, for example, goes from (500, 10) to (501,
            // 8) as code 6 and then to (502, 10), so dx stays 1 and dy turns from -2 to 2.
            moveOnce(f, canvas);
            EXPECT_EQ(f.movedir[1], reflected);
            EXPECT_EQ(f.cx[1] - x1, topOrBottom ? dx : -dx);
            EXPECT_EQ(f.cy[1] - y1, topOrBottom ? -dy : dy);
        }
    }
}

// Sums, differences and their absolute values that do not fit in 16 bits
// are still compared exactly.
TEST(MoveCalc, ExtremeValuesCompareExactly)
{
    // Centres at an end of the range stay there while the other coordinate still steps. The case
    // at the right edge uses a height of 1e6 so that the bottom test, 501 + 32767, fails and the
    // right test is reached. Codes up to 6 are reversed by adding 6 and higher ones by subtracting
    // it, so even the extreme codes move towards the middle of the range.
    const MoveCase cases[] = {
        // cy + rad is 65534, which would wrap to -2.
        {"huge figure over the bottom", 100, 100, {{50, kInt16Max, 6, kInt16Max}},
         {{{51, kInt16Max, 1}}}},
        // cy - rad is -65535, which would wrap to 1.
        {"huge figure over the top", 100, 100, {{50, kInt16Min, 12, kInt16Max}},
         {{{49, kInt16Min, 7}}}},
        // cx + rad is 65534: over the right edge.
        {"huge figure over the right", 100, 1e6, {{kInt16Max, 500, 4, kInt16Max}},
         {{{kInt16Max, 501, 9}}}},
        // The radius sum 65534 would wrap to -2 and never be close.
        {"huge radii, centres 58000 apart: close", 100, 100,
         {{-29000, 0, 0, kInt16Max}, {29000, 0, 0, kInt16Max}},
         {{{-29000, 0, 6}, {29000, 0, 6}}}},
        // The distance 65535 would wrap to 1 and be close.
        {"huge radii, centres 65535 apart: not close", 100, 100,
         {{kInt16Min, 0, 0, kInt16Max}, {kInt16Max, 0, 0, kInt16Max}},
         {{{kInt16Min, 0, 0}, {kInt16Max, 0, 0}}}},
        {"negative radius sum is never close", 100, 100,
         {{0, 0, 0, -1}, {0, 0, 0, 0}},
         {{{0, 0, 0}, {0, 0, 0}}}},
        {"a code far outside 1..12 is reversed without wrapping", 1000, 1000,
         {{0, 0, kInt16Min, 10}, {0, 0, kInt16Max, 10}},
         {{{0, 0, kInt16Min + 6}, {0, 0, kInt16Max - 6}}}},
    };
    runMoveCases(cases);
}

// Many random figure sets, extremes included, through many frames of
// pulsing and movement: every code stays a direction, centres move by at
// most their step and radii by at most one pixel, so nothing wrapped.
TEST(Motion, RandomSetsStayInRange)
{
    // The seed is fixed so that a failing set can be reproduced by its number.
    std::mt19937 random(20240611);
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    auto anyValue = [&](int spread) {
        // Mostly ordinary values, some near either end of the 16-bit range.
        switch (pick(0, 3)) {
        case 0:
            return pick(kInt16Max - spread, kInt16Max);
        case 1:
            return pick(kInt16Min, kInt16Min + spread);
        default:
            return pick(-spread, 2000);
        }
    };

    for (int set = 0; set < 150; ++set) {
        SCOPED_TRACE("set " + std::to_string(set));
        // Sizes of 0 and 1 are smaller than most figures and 7.5 is not a whole number, so figures
        // that stick out on both sides and fractional comparisons are covered as well.
        const double sizes[] = {0, 1, 7.5, 50, 640, 1920};
        FakeCanvas canvas(sizes[pick(0, 5)], sizes[pick(0, 5)]);
        FigureSetBuilder figures;
        // The number of active figures is chosen separately from the number of filled slots, which
        // leaves known values above figs for the check at the end of each call.
        figures.count(pick(1, kMaxFigures));
        for (int i = 1; i <= kMaxFigures; ++i) {
            // One draw at a time: the order of a call's arguments is unspecified.
            const int cx = anyValue(200);
            const int cy = anyValue(200);
            // Codes start inside 1 to 12 because movement keeps them there: reflections lead to
            // another direction and a reversal by 6 maps this range onto itself.
            const int movedir = pick(1, 12);
            const int radiusKind = pick(0, 3);
            // About a quarter of the figures get radii and limits that may be extreme; the rest
            // stay near ordinary sizes. The limits are drawn independently, so minrad may exceed
            // maxrad and the pulse has to cope with that.
            const int rad = radiusKind == 0 ? anyValue(50) : pick(-1, 90);
            const int minrad = radiusKind == 0 ? anyValue(50) : pick(-1, 60);
            const int maxrad = radiusKind == 0 ? anyValue(50) : pick(-1, 140);
            const int directions[] = {-1, 1, 0, kInt16Min};
            figures.figure(3).at(cx, cy).heading(movedir).radius(rad).pulsing(minrad, maxrad, directions[pick(0, 3)]);
        }
        FigureSet f = figures.build();

        const FigureSet start = f;
        for (int call = 0; call < 600; ++call) {
            // A fresh copy for every call lets the checks below look at a single step instead of
            // the sum of many.
            const FigureSet before = f;
            dilateshrink(f.figs, f.rad, f.raddir, f.minrad, f.maxrad);
            moveOnce(f, canvas);
            ASSERT_EQ(f.figs, start.figs);
            ASSERT_EQ(f.minrad, start.minrad);
            ASSERT_EQ(f.maxrad, start.maxrad);
            for (int i = 1; i <= f.figs; ++i) {
                // Built only when an assertion fails.
                auto where = [&] { return "figure " + std::to_string(i) + ", call " + std::to_string(call); };
                ASSERT_GE(f.movedir[i], 1) << where();
                ASSERT_LE(f.movedir[i], 12) << where();
                // The longest step along one axis is two pixels, and a centre held at the end of
                // the range moves less. A wrapped value would jump by roughly 65000.
                ASSERT_LE(std::abs(f.cx[i] - before.cx[i]), 2) << where();
                ASSERT_LE(std::abs(f.cy[i] - before.cy[i]), 2) << where();
                // The subtraction is done in int, so a wrapped radius shows as a huge step and
                // cannot wrap back to a small one.
                const int radiusStep = std::abs(f.rad[i] - before.rad[i]);
                // A radius keeps its value only when a step would leave the
                // range.
                if (f.rad[i] == kInt16Max || f.rad[i] == kInt16Min)
                    ASSERT_LE(radiusStep, 1) << where();
                else
                    ASSERT_EQ(radiusStep, 1) << where();
                // Starting values such as 0 or kInt16Min may survive until the first turn, so an
                // unchanged raddir is accepted beside -1 and 1.
                ASSERT_TRUE(f.raddir[i] == -1 || f.raddir[i] == 1 || f.raddir[i] == before.raddir[i])
                    << where();
            }
            // These slots are compared with the start of the set, not with the previous call, so
            // even a change made many calls earlier would still be seen.
            for (int i = f.figs + 1; i <= kMaxFigures; ++i) {
                ASSERT_EQ(f.cx[i], start.cx[i]) << i;
                ASSERT_EQ(f.cy[i], start.cy[i]) << i;
                ASSERT_EQ(f.rad[i], start.rad[i]) << i;
                ASSERT_EQ(f.raddir[i], start.raddir[i]) << i;
                ASSERT_EQ(f.movedir[i], start.movedir[i]) << i;
            }
        }
    }
}

} // namespace
} // namespace dedurovaz
