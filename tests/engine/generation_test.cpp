/*
 * Feeds scripted random draws to the figure generators and checks the fields they leave in a
 * FigureSet, whose parallel arrays hold the first figure at index 1. Automatic generation takes
 * six draws for a figure and then four for a placement attempt, while manual generation takes five
 * draws a row and copies the centre and radius from the row. A draw has meaning only through its
 * position, so a script must follow the order in which the generator asks, and the taken() counts
 * expose a draw added or dropped. The expected numbers also fix how ties round and where 16-bit
 * fields are held at their limits.
 */
#include "engine/generation.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "platform/runtime/random_source.h"
#include "tests/support/engine_test_doubles.h"
#include "tests/support/figure_set_builder.h"

namespace dedurovaz {
namespace {

// A surface 1024 pixels wider and higher than twice a radius of 20, so that
// with that radius a draw of n/1024 places a centre exactly at n + 20.
constexpr double kSurface = 1064;

// Inverts value = draw * scale + offset. For a radius of 22 with scale 70 and offset 20 the draw
// is 2 / 70, about 0.0286, which the generator scales back to 22.
float drawFor(int value, double scale, double offset) { return static_cast<float>((value - offset) / scale); }

// The four draws of one placement attempt that give this radius and centre
// on the kSurface square (pulsing direction +1).
std::vector<float> placementDraws(int rad, int x, int y)
{
    // A centre may lie from rad to kSurface - rad, so the span shrinks as the radius grows: 1024
    // for a radius of 20, but 904 for 80. The X and Y draws are therefore only right together with
    // the radius draw made before them.
    const double range = kSurface - 2 * rad;
    return {drawFor(rad, 70, 20), 0.9F, drawFor(x, range, rad), drawFor(y, range, rad)};
}

// Six draws of the per-figure part: 9 points, a grey colour, direction 1 and
// a positive rotation.
const std::vector<float> kFigureDraws = {0.45F, 0.5F, 0.5F, 0.5F, 0.0F, 0.9F};

TEST(Tables, BuiltWithTheProgramsAngleConstant)
{
    // The tables are indexed by whole degrees, 0 to 360 inclusive, so both ends of the full turn
    // have their own entry.
    FigureSet figures;
    fillTables(figures);
    EXPECT_EQ(figures.costab[0], 1.0F);
    EXPECT_EQ(figures.sintab[90], 1.0F);
    EXPECT_EQ(figures.costab[180], -1.0F);
    // The constant is a little below pi, so the sine of 180 degrees is
    // positive (with the float nearest pi it would be negative).
    EXPECT_NEAR(figures.sintab[180], 6.2783e-7F, 1e-10F);
    // Doubling the angle doubles the shortfall and flips its sign: about 6.28e-7 above zero at 180
    // degrees becomes about 1.256e-6 below zero at 360.
    EXPECT_NEAR(figures.sintab[360], -1.25567e-6F, 1e-10F);
    // The cosines are compared with the true pi, so the tolerance has to be wide enough for the
    // program's slightly smaller constant.
    for (int d = 0; d <= 360; ++d)
        EXPECT_NEAR(figures.costab[d], std::cos(d * std::numbers::pi / 180), 1e-5) << d;
}

TEST(AutomaticGeneration, EachDrawFeedsItsField)
{
    // Only the rotation step and the sign draw vary here. A sign draw of 0.25 turns the step
    // negative and 0.5 already counts as positive, which places the boundary above 0.25 and no
    // higher than 0.5.
    struct Case {
        const char *name;
        std::int16_t rotationStep;
        float signDraw;
        float rotstep;
    };
    const Case cases[] = {
        {"rotation on, sign draw low", 3, 0.25F, -3.0F},
        {"rotation on, sign draw high", 3, 0.5F, 3.0F},
        {"rotation off still takes the sign draw", 0, 0.25F, 0.0F},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // points, red, green, blue, direction, sign; radius, pulsing, X, Y.
        ScriptedRandom random({0.5F, 0.0F, 0.5F, 0.9975F, 0.999F, c.signDraw,
                               drawFor(22, 70, 20), 0.4F, 0.5F, 0.25F});
        FakeCanvas canvas(kSurface, kSurface);
        FigureSet figures;
        RunSettings settings;
        settings.figs = 1;
        settings.rotationStep = c.rotationStep;
        generateAutomatic(figures, settings, random, canvas);

        // Six figure draws plus one placement attempt of four. The count is the same with rotation
        // off, so the later draws keep their places in the stream whatever the setting.
        EXPECT_EQ(random.taken(), 10U);
        // 9.5 points go to the even 10, a minrad of 16.5 to the even 16;
        // the centre is 0.5 x 1020 + 22 across and 0.25 x 1020 + 22 down.
        const Figure expected{.npts = 10, .cx = 532, .cy = 277, .rad = 22, .minrad = 16, .maxrad = 33,
                              .raddir = -1, .movedir = 12, .figcolor = rgb(56, 156, 255), .ang = 0,
                              .angstep = 36, .rotstep = c.rotstep};
        EXPECT_EQ(figuresOf(figures), std::vector{expected});
        // Negative zero compares equal to zero, so the comparison above cannot tell them apart.
        // Multiplying a rotation step of 0 by a sign of -1 would give -0, and only the sign bit
        // shows it.
        EXPECT_FALSE(std::signbit(figures.rotstep[1]) && figures.rotstep[1] == 0.0F) << "rotstep is -0";
    }
}

TEST(AutomaticGeneration, AngleStepIsTheRealQuotientStoredAsFloat)
{
    for (int npts = 6; npts <= 13; ++npts) {
        SCOPED_TRACE(npts);
        // The draw aims 0.4 below the wanted count so that rounding has to bring it up: for 13 it
        // is 6.6 / 7, giving 12.6 and then 13. For 6 the formula would be negative, so it is held
        // at 0, which gives 6 directly. Draws beyond the six scripted ones are 0.5.
        ScriptedRandom random({static_cast<float>(std::max(0.0, (npts - 6.4) / 7.0)), 0, 0, 0, 0, 0}, 0.5F);
        FakeCanvas canvas(kSurface, kSurface);
        FigureSet figures;
        generateAutomatic(figures, RunSettings{}, random, canvas);
        EXPECT_EQ(figures.npts[1], npts);
        // The division is done in double and narrowed once. For 7 points the step is about 51.43
        // degrees, so an integer division, giving 51, would fail here.
        EXPECT_EQ(figures.angstep[1], static_cast<float>(360.0 / npts));
    }
}

// An attempt is rejected when its centre is within the new figure's own radius of an earlier
// centre in X or in Y; being far away on the other axis does not save it. A distance equal to the
// radius is still too near: with radius 20 and an earlier centre at 500, both 480 and 520 are
// refused and 521 is taken.
TEST(AutomaticGeneration, PlacementKeepsClearOfEveryEarlierCentreInXAndInY)
{
    struct Placement {
        int rad, x, y;
    };
    struct Case {
        const char *name;
        // For each figure its attempts; the last one of each is accepted.
        std::vector<std::vector<Placement>> figures;
    };
    // In the last case the third figure's first attempt is 10 from the first figure in X, and its
    // second is 10 from the second figure in Y. Checking only the latest or only the first figure
    // would accept one of them.
    const Case cases[] = {
        {"far apart in both", {{{20, 500, 500}}, {{20, 900, 900}}}},
        {"within the radius in X only, far in Y",
         {{{20, 500, 500}}, {{20, 520, 900}, {20, 480, 100}, {20, 521, 900}}}},
        {"within the radius in Y only, far in X",
         {{{20, 500, 500}}, {{20, 100, 520}, {20, 900, 480}, {20, 100, 479}}}},
        {"the earlier figure's radius plays no part", {{{80, 500, 500}}, {{20, 521, 521}}}},
        {"the new radius decides", {{{20, 500, 500}}, {{40, 540, 540}, {40, 541, 541}}}},
        {"every earlier figure is checked",
         {{{20, 500, 500}}, {{20, 900, 900}}, {{20, 510, 100}, {20, 100, 890}, {20, 100, 100}}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> draws;
        for (const auto &attempts : c.figures) {
            // The six figure draws come once, before the attempts. A rejected attempt repeats only
            // its own four draws, so the radius is drawn anew each time as well.
            draws.insert(draws.end(), kFigureDraws.begin(), kFigureDraws.end());
            for (const Placement &p : attempts) {
                const std::vector<float> four = placementDraws(p.rad, p.x, p.y);
                draws.insert(draws.end(), four.begin(), four.end());
            }
        }
        ScriptedRandom random(draws);
        FakeCanvas canvas(kSurface, kSurface);
        FigureSet figures;
        RunSettings settings;
        settings.figs = static_cast<std::int16_t>(c.figures.size());
        generateAutomatic(figures, settings, random, canvas);

        // Accepting an attempt too early leaves draws untaken, and rejecting the last one takes
        // more than were scripted, so this count proves which attempt won.
        EXPECT_EQ(random.taken(), draws.size());
        for (std::size_t f = 0; f < c.figures.size(); ++f) {
            const Placement &accepted = c.figures[f].back();
            // The case lists figures from 0, the FigureSet from 1.
            const auto i = f + 1;
            EXPECT_EQ(figures.rad[i], accepted.rad) << "figure " << i;
            EXPECT_EQ(figures.cx[i], accepted.x) << "figure " << i;
            EXPECT_EQ(figures.cy[i], accepted.y) << "figure " << i;
            EXPECT_EQ(figures.raddir[i], 1);
            EXPECT_EQ(figures.npts[i], 9);
        }
    }
}

TEST(AutomaticGeneration, PlacementGivesUpAfterTheBoundAndKeepsTheLastAttempt)
{
    // Every draw 0.5: the second figure always lands on the first one.
    ScriptedRandom random({}, 0.5F);
    FakeCanvas canvas(kSurface, kSurface);
    FigureSet figures;
    RunSettings settings;
    settings.figs = 2;
    generateAutomatic(figures, settings, random, canvas);

    // Six and four draws for the first figure, then six and four per attempt for the second.
    EXPECT_EQ(random.taken(), static_cast<std::size_t>(6 + 4 + 6 + 4 * kMaxPlacementAttempts));
    EXPECT_EQ(figures.figs, 2);
    EXPECT_EQ(figures.cx[2], figures.cx[1]);
    EXPECT_EQ(figures.cy[2], figures.cy[1]);
    // A draw of 0.5 gives 0.5 x 70 + 20 = 55; the last attempt is kept even though it overlaps.
    EXPECT_EQ(figures.rad[2], 55);
}

TEST(AutomaticGeneration, AnySurfaceSizeIsSafe)
{
    struct Case {
        const char *name;
        double width, height;
    };
    // These sizes make the placement range negative, push centres past 32767, or leave too little
    // room for all the figures to keep clear, so that the attempt bound has to end the search.
    const Case cases[] = {
        {"narrower and lower than a figure", 30, 12},
        {"empty", 0, 0},
        {"wider than 16-bit centres reach", 100000, 70000},
        {"a crowded small window", 200, 150},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fixed seed makes a failure repeatable.
        SeededRandom random(7);
        FakeCanvas canvas(c.width, c.height);
        FigureSet figures;
        RunSettings settings;
        settings.figs = kMaxFigures;
        ASSERT_NO_THROW(generateAutomatic(figures, settings, random, canvas));
        for (int i = 1; i <= kMaxFigures; ++i) {
            const int rad = figures.rad[i];
            // The placement range turns over when the surface is too small:
            // the centre then lies between the far edge less the radius and
            // the radius.
            const double lowX = std::min(c.width - rad, double(rad)), highX = std::max(c.width - rad, double(rad));
            // On a surface 30 wide a radius of 50 allows centres from -20 to 50. On one 100000
            // wide the limits themselves are cut to 32767, because a centre beyond that is held
            // there.
            EXPECT_GE(figures.cx[i], std::floor(std::min(lowX, 32767.0))) << i;
            EXPECT_LE(figures.cx[i], std::ceil(std::min(highX, 32767.0))) << i;
            EXPECT_GE(figures.npts[i], 6);
            EXPECT_LE(figures.npts[i], 13);
            EXPECT_GE(rad, 20);
            EXPECT_LE(rad, 90);
        }
    }
}

TEST(Colour, ComponentsRunFrom56To255)
{
    struct Case {
        const char *name;
        float draw;
        int component;
    };
    // A component is 56 + 200 x draw, rounded with ties to even. The draw 0.0625 gives 68.5 and so
    // 68, 0.1875 gives 93.5 and so 94, and 0.9975 gives 255.5, which rounds to 256 and must be
    // held at 255 to fit a colour byte.
    const Case cases[] = {
        {"draw 0 gives the floor", 0.0F, 56},
        {"a tie goes down to even", 0.0625F, 68},
        {"a tie goes up to even", 0.1875F, 94},
        {"just below the top", 0.99F, 254},
        {"0.9975 rounds to 256, held at 255", 0.9975F, 255},
        {"the largest draw", 0.99999994F, 255},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Manual figures take pulsing, red, green, blue, direction.
        ScriptedRandom random({0.5F, c.draw, c.draw, c.draw, 0.5F});
        // A row holds points, centre X, centre Y and radius, in that order.
        const FigureNumbers row{3, 100, 100, 50};
        FigureSet figures;
        generateManual(figures, RunSettings{}, std::span(&row, 1), random);
        EXPECT_EQ(figures.figcolor[1], rgb(c.component, c.component, c.component));
    }
}

TEST(ManualGeneration, EachDrawFeedsItsFieldAndFiguresMayOverlap)
{
    // Both rows share one centre and radius. Manual placement is taken as given, so neither figure
    // is moved or dropped.
    const FigureNumbers rows[] = {{7, 300, 200, 40}, {5, 300, 200, 40}};
    // Pulsing, red, green, blue, direction; for each figure in turn.
    ScriptedRandom random({0.7F, 0.0F, 0.5F, 0.9975F, 0.5F, 0.2F, 0.5F, 0.0F, 0.0F, 0.999F});
    FigureSet figures;
    RunSettings settings;
    settings.figs = 2;
    settings.manual = true;
    settings.rotationStep = 3;
    generateManual(figures, settings, rows, random);

    EXPECT_EQ(random.taken(), 10U);
    // No sign draw: every manual figure turns the same way.
    const FigureSet expected = FigureSetBuilder()
                                   .figure(7).at(300, 200).radius(40).pulsing(30, 60, 1).heading(7).turning(3)
                                   .colour(rgb(56, 156, 255))
                                   .figure(5).at(300, 200).radius(40).pulsing(30, 60, -1).heading(12).turning(3)
                                   .colour(rgb(156, 56, 56))
                                   .build();
    EXPECT_EQ(figuresOf(figures), figuresOf(expected));
}

TEST(ManualGeneration, RadiusLimitsRoundTiesToEvenAndStayInRange)
{
    struct Case {
        const char *name;
        std::int16_t radius;
        int minrad, maxrad;
    };
    // The limits are 0.75 and 1.5 times the radius. For 21845 maxrad would be 32767.5, already
    // outside the 16-bit range, which is why 21844 is the last radius that needs no holding.
    const Case cases[] = {
        {"22: minrad 16.5 goes to 16", 22, 16, 33},
        {"21: maxrad 31.5 goes to 32", 21, 16, 32},
        {"23: maxrad 34.5 goes to 34", 23, 17, 34},
        {"0 stays 0", 0, 0, 0},
        {"21844 is the largest whose maxrad fits", 21844, 16383, 32766},
        {"32767: maxrad held at 32767", 32767, 24575, 32767},
        {"-32768: maxrad held at -32768", -32768, -24576, -32768},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const FigureNumbers row{5, 100, 100, c.radius};
        ScriptedRandom random({}, 0.5F);
        FigureSet figures;
        ASSERT_NO_THROW(generateManual(figures, RunSettings{}, std::span(&row, 1), random));
        EXPECT_EQ(figures.rad[1], c.radius);
        EXPECT_EQ(figures.minrad[1], c.minrad);
        EXPECT_EQ(figures.maxrad[1], c.maxrad);
    }
}

TEST(ManualGeneration, PointsAreCappedToWhatTheVertexArraysHold)
{
    struct Case {
        const char *name;
        std::int16_t points;
        int npts;
    };
    // Counts are held to 3 through 30 before anything is derived from them.
    const Case cases[] = {
        {"30 fits", 30, 30},
        {"31 is capped", 31, 30},
        {"32767 is capped", 32767, 30},
        {"3 fits", 3, 3},
        {"2 is raised", 2, 3},
        {"negative is raised", -4, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const FigureNumbers row{c.points, 100, 100, 50};
        ScriptedRandom random({}, 0.5F);
        FigureSet figures;
        generateManual(figures, RunSettings{}, std::span(&row, 1), random);
        EXPECT_EQ(cappedPoints(c.points), c.npts);
        EXPECT_EQ(figures.npts[1], c.npts);
        // The step must follow the capped count: 31 points become 30 and step by 12 degrees, so
        // the outline still closes after a full turn.
        EXPECT_EQ(figures.angstep[1], static_cast<float>(360.0 / c.npts));
    }
}

TEST(ManualGeneration, FewerRowsThanFiguresMakeOneFigurePerRow)
{
    const FigureNumbers rows[] = {{3, 10, 10, 5}, {4, 20, 20, 6}};
    ScriptedRandom random({}, 0.5F);
    FigureSet figures;
    RunSettings settings;
    // More figures are asked for than there are rows, so the generator has to lower figs to the
    // row count instead of reading past the span.
    settings.figs = 5;
    generateManual(figures, settings, rows, random);
    EXPECT_EQ(figures.figs, 2);
    EXPECT_EQ(random.taken(), 10U);
    // The slot after the last row keeps the value it had in a fresh FigureSet.
    EXPECT_EQ(figures.npts[3], 0);
}

} // namespace
} // namespace dedurovaz
