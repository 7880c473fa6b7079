#include "engine/frame_loop.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/generation.h"
#include "engine/run_host.h"
#include "platform/runtime/clock.h"
#include "tests/support/engine_test_doubles.h"
#include "tests/support/figure_set_builder.h"
#include "tests/support/test_time.h"

namespace dedurovaz {
namespace {

// One figure of npts points, rad 100 around (400, 300), not turning.
FigureSet oneFigure(int npts, float ang = 0, float rotstep = 0)
{
    return FigureSetBuilder()
        .figure(npts)
        .at(400, 300)
        .radius(100)
        .pulsing(75, 150, 1)
        .heading(2)
        .colour(rgb(200, 100, 50))
        .turning(rotstep, ang)
        .build();
}

// Checks that vertex v of figure 1 lies at the whole degree `degree`, within
// a small part of a pixel (a degree more or less moves it by over a pixel).
void expectVertexAtDegree(const FigureSet &figures, int v, int degree)
{
    const double radians = degree * std::numbers::pi / 180;
    EXPECT_NEAR(figures.vert[1][kX][v], 400 + 100 * std::cos(radians), 0.01) << "vertex " << v;
    EXPECT_NEAR(figures.vert[1][kY][v], 300 + 100 * std::sin(radians), 0.01) << "vertex " << v;
}

TEST(Vertices, SevenPointsWithoutRotationSitAtWholeDegrees)
{
    FigureSet figures = oneFigure(7);
    // 360 / 7 = 51.43 degrees apart, rounded to whole degrees for the lookup.
    // After the first frame the angle is a hair below 360, so the second
    // frame starts at 360 itself and its later vertices round differently.
    const std::vector<std::vector<int>> frames = {
        {0, 51, 103, 154, 206, 257, 309},
        {360, 51, 102, 154, 205, 257, 308},
        {360, 51, 102, 154, 205, 257, 308},
    };
    for (std::size_t f = 0; f < frames.size(); ++f) {
        SCOPED_TRACE("frame " + std::to_string(f + 1));
        const FigureSet before = figures;
        computeVertices(figures);
        for (int v = 1; v <= 7; ++v) {
            expectVertexAtDegree(figures, v, frames[f][v - 1]);
            EXPECT_EQ(figures.oldvert[1][kX][v], before.vert[1][kX][v]);
            EXPECT_EQ(figures.oldvert[1][kY][v], before.vert[1][kY][v]);
        }
    }
}

TEST(Vertices, AngleIsNormalisedBeforeEachVertex)
{
    struct Case {
        const char *name;
        float ang, rotstep;
        std::vector<int> degrees; // of the three vertices
        float angAfter;
    };
    const Case cases[] = {
        {"above 360 the fraction is dropped", 361.6F, 0, {2, 122, 242}, 362.0F},
        {"the rotation step comes first", 359.0F, 3, {2, 122, 242}, 362.0F},
        {"below 0 adds 360 and keeps the fraction; 357.5 looks up 358", -2.5F, 0, {358, 118, 238}, 358.0F},
        {"a step back past 0", 1.0F, -3, {358, 118, 238}, 358.0F},
        {"exactly 360 is kept and looked up", 360.0F, 0, {360, 120, 240}, 360.0F},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FigureSet figures = oneFigure(3, c.ang, c.rotstep);
        computeVertices(figures);
        for (int v = 1; v <= 3; ++v)
            expectVertexAtDegree(figures, v, c.degrees[v - 1]);
        EXPECT_EQ(figures.ang[1], c.angAfter);
    }
}

TEST(Vertices, FigureWithMorePointsThanTheArraysHoldStopsAtThirty)
{
    // Only a set made by hand can hold this.
    FigureSet figures = FigureSetBuilder().figure(40).at(400, 300).radius(100).angleStep(12).build();
    ASSERT_NO_THROW(computeVertices(figures));
    FakeCanvas canvas(800, 600);
    drawChords(figures, canvas);
    EXPECT_EQ(canvas.lines.size(), 2U * 30 * 29 / 2);
}

// Where vertex `degree` of a figure of radius rad around (cx, cy) lies.
struct Point {
    double x, y;
};
Point onCircle(double cx, double cy, double rad, int degree)
{
    const double radians = degree * std::numbers::pi / 180;
    return {cx + rad * std::cos(radians), cy + rad * std::sin(radians)};
}

void expectLineBetween(const FakeCanvas::Line &line, Point from, Point to, Colour colour)
{
    EXPECT_NEAR(line.x1, from.x, 0.01);
    EXPECT_NEAR(line.y1, from.y, 0.01);
    EXPECT_NEAR(line.x2, to.x, 0.01);
    EXPECT_NEAR(line.y2, to.y, 0.01);
    EXPECT_EQ(line.colour, colour);
}

TEST(Chords, EveryChordErasedThenDrawnFigureByFigure)
{
    // A square that turns a quarter in every frame and a triangle that
    // stands still, then a 13-gon, whose lines are only counted.
    FigureSet figures = FigureSetBuilder()
                            .figure(4).at(400, 300).radius(100).colour(rgb(200, 100, 50)).turning(90)
                            .figure(3).at(100, 100).radius(30).colour(rgb(60, 70, 80))
                            .figure(13).at(600, 300).radius(100).colour(rgb(9, 9, 9))
                            .build();
    // The square's vertices 1 to 4 in each frame: frame 1 starts at 90
    // degrees, frame 2 at 180. The triangle's sit at 0, 120 and 240.
    const Point square1[] = {{400, 400}, {300, 300}, {400, 200}, {500, 300}};
    const Point square2[] = {{300, 300}, {400, 200}, {500, 300}, {400, 400}};
    const Point triangle[] = {onCircle(100, 100, 30, 0), onCircle(100, 100, 30, 120), onCircle(100, 100, 30, 240)};
    const Point origin{0, 0};
    // Chords go a = 1 .. npts - 1, b = a + 1 .. npts.
    const std::pair<int, int> squareChords[] = {{1, 2}, {1, 3}, {1, 4}, {2, 3}, {2, 4}, {3, 4}};
    const std::pair<int, int> triangleChords[] = {{1, 2}, {1, 3}, {2, 3}};

    FakeCanvas canvas(800, 600);
    canvas.back = rgb(1, 2, 3);
    std::vector<FakeCanvas::Line> previous;
    for (int frame = 1; frame <= 2; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        previous = canvas.lines;
        canvas.lines.clear();
        computeVertices(figures);
        drawChords(figures, canvas);
        // 4 points: 6 chords; 3 points: 3 chords; 13 points: 78 chords, 156 lines.
        ASSERT_EQ(canvas.lines.size(), 12U + 6U + 156U);
        std::size_t n = 0;
        for (const auto &[a, b] : squareChords) {
            SCOPED_TRACE("square chord " + std::to_string(a) + "-" + std::to_string(b));
            // Nothing was drawn before frame 1: its erases are the point (0, 0).
            if (frame == 1)
                expectLineBetween(canvas.lines[n++], origin, origin, canvas.back);
            else
                expectLineBetween(canvas.lines[n++], square1[a - 1], square1[b - 1], canvas.back);
            const Point *now = frame == 1 ? square1 : square2;
            expectLineBetween(canvas.lines[n++], now[a - 1], now[b - 1], figures.figcolor[1]);
        }
        for (const auto &[a, b] : triangleChords) {
            SCOPED_TRACE("triangle chord " + std::to_string(a) + "-" + std::to_string(b));
            expectLineBetween(canvas.lines[n++], frame == 1 ? origin : triangle[a - 1],
                              frame == 1 ? origin : triangle[b - 1], canvas.back);
            expectLineBetween(canvas.lines[n++], triangle[a - 1], triangle[b - 1], figures.figcolor[2]);
        }
        // The 13-gon joins every two of its vertices once.
        std::set<std::pair<int, int>> joined;
        const auto vertexAt = [&figures](float x, float y) {
            for (int v = 1; v <= 13; ++v) {
                if (figures.vert[3][kX][v] == x && figures.vert[3][kY][v] == y)
                    return v;
            }
            return 0;
        };
        for (; n < canvas.lines.size(); n += 2) {
            EXPECT_EQ(canvas.lines[n].colour, canvas.back);
            const FakeCanvas::Line &draw = canvas.lines[n + 1];
            EXPECT_EQ(draw.colour, figures.figcolor[3]);
            const int a = vertexAt(draw.x1, draw.y1);
            const int b = vertexAt(draw.x2, draw.y2);
            EXPECT_TRUE(a != 0 && b != 0 && a != b) << "line " << n + 1 << " is no chord";
            joined.insert(std::minmax(a, b));
        }
        EXPECT_EQ(joined.size(), 78U);
        // Every erase is exactly the line that the same place drew in the
        // frame before, or the point (0, 0) in the first frame.
        for (std::size_t line = 0; line < canvas.lines.size(); line += 2) {
            const FakeCanvas::Line &erase = canvas.lines[line];
            const FakeCanvas::Line was = frame == 1 ? FakeCanvas::Line{0, 0, 0, 0, 0} : previous[line + 1];
            EXPECT_TRUE(erase.x1 == was.x1 && erase.y1 == was.y1 && erase.x2 == was.x2 && erase.y2 == was.y2)
                << "erase " << line;
        }
    }
}

TEST(Chords, BackgroundColourIsReadForEveryErase)
{
    // A surface whose background changes at every reading.
    FakeCanvas canvas;
    canvas.back = 1;
    canvas.afterBackRead = [&canvas] { ++canvas.back; };
    FigureSet figures = oneFigure(4);
    computeVertices(figures);
    drawChords(figures, canvas);
    ASSERT_EQ(canvas.lines.size(), 12U);
    for (std::size_t n = 0; n < canvas.lines.size(); n += 2)
        EXPECT_EQ(canvas.lines[n].colour, static_cast<Colour>(n / 2 + 1));
}

// The frame step on its own, as a host without a run time drives it: two
// figures pulse, turn and move frame by frame on a surface that is made
// narrower and then lower between frames.
TEST(DrawFrame, EachFrameTurnsPulsesMovesErasesAndDraws)
{
    // A square near the right edge, heading right and down (direction 4),
    // and a triangle far from it, heading up (direction 1), turning back.
    FigureSet figures = FigureSetBuilder()
                            .figure(4).at(350, 100).radius(20).pulsing(19, 21, 1).heading(4).turning(3)
                            .colour(rgb(200, 0, 0))
                            .figure(3).at(100, 100).radius(10).pulsing(8, 15, -1).heading(1).turning(-3)
                            .colour(rgb(0, 0, 200))
                            .build();
    RunSettings settings;
    settings.figs = 2;

    struct State {
        int rad, cx, cy, movedir;
    };
    struct Frame {
        double width, height; // of the surface during the frame
        State square, triangle; // after the frame
    };
    // The square's radius goes 21, 20, 19, 20, 21, 20 between its limits;
    // it bounces off the right edge once the surface is 360 wide (frame 3:
    // 356 + 19 > 360, direction 4 becomes 9) and off the bottom once it is
    // 120 high (frame 5: 105 + 21 > 120, direction 9 becomes 10). The
    // triangle shrinks to 8, turns and grows, moving 1 right and 2 up.
    const Frame frames[] = {
        {400, 300, {21, 352, 101, 4}, {9, 101, 98, 1}},   {400, 300, {20, 354, 102, 4}, {8, 102, 96, 1}},
        {360, 300, {19, 356, 103, 9}, {9, 103, 94, 1}},   {360, 300, {20, 354, 104, 9}, {10, 104, 92, 1}},
        {360, 120, {21, 352, 105, 10}, {11, 105, 90, 1}}, {360, 120, {20, 350, 104, 10}, {12, 106, 88, 1}},
    };
    const std::pair<int, int> squareChords[] = {{1, 2}, {1, 3}, {1, 4}, {2, 3}, {2, 4}, {3, 4}};
    const std::pair<int, int> triangleChords[] = {{1, 2}, {1, 3}, {2, 3}};

    FakeCanvas canvas(400, 300);
    canvas.back = rgb(5, 5, 5);
    State square{20, 350, 100, 4};
    State triangle{10, 100, 100, 1};
    std::vector<FakeCanvas::Line> previous(18, FakeCanvas::Line{0, 0, 0, 0, 0});
    for (int f = 1; f <= 6; ++f) {
        SCOPED_TRACE("frame " + std::to_string(f));
        const Frame &expected = frames[f - 1];
        canvas.resize(expected.width, expected.height);
        canvas.lines.clear();
        drawFrame(figures, settings, canvas);

        // The vertices come from the radius and centre before this frame's
        // pulsing and movement: the square's at 3f + 90k degrees, the
        // triangle's at -3f + 120k.
        Point squareAt[4];
        for (int v = 0; v < 4; ++v)
            squareAt[v] = onCircle(square.cx, square.cy, square.rad, 3 * f + 90 * v);
        Point triangleAt[3];
        for (int v = 0; v < 3; ++v)
            triangleAt[v] = onCircle(triangle.cx, triangle.cy, triangle.rad, 360 - 3 * f + 120 * v);

        // Erase then draw, chord by chord; each erase is the line drawn at
        // its place in the frame before.
        ASSERT_EQ(canvas.lines.size(), 18U);
        std::size_t n = 0;
        for (const auto &[a, b] : squareChords) {
            const FakeCanvas::Line &was = previous[n + 1];
            expectLineBetween(canvas.lines[n++], {was.x1, was.y1}, {was.x2, was.y2}, canvas.back);
            expectLineBetween(canvas.lines[n++], squareAt[a - 1], squareAt[b - 1], figures.figcolor[1]);
        }
        for (const auto &[a, b] : triangleChords) {
            const FakeCanvas::Line &was = previous[n + 1];
            expectLineBetween(canvas.lines[n++], {was.x1, was.y1}, {was.x2, was.y2}, canvas.back);
            expectLineBetween(canvas.lines[n++], triangleAt[a - 1], triangleAt[b - 1], figures.figcolor[2]);
        }
        previous = canvas.lines;

        square = expected.square;
        triangle = expected.triangle;
        for (const auto &[i, state] : {std::pair{1, square}, std::pair{2, triangle}}) {
            SCOPED_TRACE("figure " + std::to_string(i));
            EXPECT_EQ(figures.rad[i], state.rad);
            EXPECT_EQ(figures.cx[i], state.cx);
            EXPECT_EQ(figures.cy[i], state.cy);
            EXPECT_EQ(figures.movedir[i], state.movedir);
        }
    }
}

// A host that records in which elapsed second each of its steps was asked
// for, and can set the stop flag while events are processed. The flag
// starts set, so a run that does not clear it stops at its first events.
class ScriptedHost final : public NullRunHost {
public:
    ScriptedHost(TestTime &time, bool stopAtFirstEvents) : time_(time), stopAtFirstEvents_(stopAtFirstEvents) {}

    void processEvents() override
    {
        eventSeconds.push_back(time_.elapsedSeconds());
        if (stopAtFirstEvents_)
            stop_ = true;
    }
    bool stopRequested() const override { return stop_; }
    void clearStopRequest() override { stop_ = false; }
    void showStopButton() override { stopButtonSeconds.push_back(time_.elapsedSeconds()); }
    void frameDone(const FigureSet &figures) override
    {
        frameSeconds.push_back(time_.elapsedSeconds());
        lastFrame = figures;
    }
    bool abandoned() const override { return abandonAtEvents && !eventSeconds.empty(); }

    bool abandonAtEvents = false;

    std::vector<int> eventSeconds, stopButtonSeconds, frameSeconds;
    FigureSet lastFrame;

private:
    TestTime &time_;
    bool stopAtFirstEvents_;
    bool stop_ = true;
};

// The frames of a run over a test time that moves on by a third of a second
// at every steady reading, unless a test says otherwise.
struct FrameRun {
    explicit FrameRun(bool stopAtFirstEvents = false, int startSecondOfDay = 36000, int readingsPerSecond = 3)
        : time(startSecondOfDay), host(time, stopAtFirstEvents)
    {
        time.advancePerReading(readingsPerSecond);
    }

    long run(FigureSet &figures, const RunSettings &settings, std::int16_t runTime, long maxFrames = 0)
    {
        result = runFrames(figures, settings, runTime, {time.local(), time.steady(), random, canvas}, host,
                           maxFrames);
        endSecond = time.elapsedSeconds();
        return result.frames;
    }

    TestTime time;
    ScriptedHost host;
    ScriptedRandom random{{}};
    FakeCanvas canvas{800, 600};
    RunResult result;
    int endSecond = -1; // the elapsed second when the frames ended
};

std::vector<int> seconds(std::initializer_list<std::pair<int, int>> runs)
{
    // Each pair is (second, how many times).
    std::vector<int> out;
    for (const auto &[second, times] : runs)
        out.insert(out.end(), static_cast<std::size_t>(times), second);
    return out;
}

TEST(RunFrames, StopButtonEventsAndEndFollowTheElapsedSeconds)
{
    // Three readings a second: the start and first current reading share
    // second 0, so second 0 has two frames and every later second three.
    struct Case {
        const char *name;
        int startSecond;
        std::int16_t runTime;
        bool stopAtFirstEvents;
        std::vector<int> stopButton; // the elapsed second of every showing
        int firstEvents;             // the elapsed second of the first events
        int lastFrame;               // the elapsed second of the last frame drawn
        int endSecond;               // the elapsed second of the last reading
    };
    const Case cases[] = {
        {"run time 5", 36000, 5, false, seconds({{2, 3}}), 3, 5, 6},
        {"run time 5, stop", 36000, 5, true, seconds({{2, 3}}), 3, 2, 3},
        {"run time 4", 36000, 4, false, seconds({{2, 3}}), 2, 4, 5},
        {"run time 4, stop works at once", 36000, 4, true, seconds({{2, 1}}), 2, 1, 2},
        {"run time 1", 36000, 1, false, seconds({{0, 2}}), 1, 1, 2},
        {"run time 1, stop", 36000, 1, true, seconds({{0, 2}}), 1, 0, 1},
        {"through midnight", 24 * 3600 - 2, 3, false, seconds({{1, 3}}), 2, 3, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FigureSet figures = oneFigure(3, 0, 3);
        RunSettings settings;
        settings.movement = true;
        settings.dilate = true;
        FrameRun run(c.stopAtFirstEvents, c.startSecond);
        const ScriptedHost &host = run.host;
        const FakeCanvas &canvas = run.canvas;
        const long frames = run.run(figures, settings, c.runTime);

        EXPECT_EQ(host.stopButtonSeconds, c.stopButton);
        ASSERT_FALSE(host.eventSeconds.empty());
        EXPECT_EQ(host.eventSeconds.front(), c.firstEvents);
        for (int s : host.eventSeconds)
            EXPECT_GE(s, c.runTime / 2.0);
        ASSERT_FALSE(host.frameSeconds.empty());
        EXPECT_EQ(host.frameSeconds.back(), c.lastFrame);
        EXPECT_EQ(run.endSecond, c.endSecond);
        EXPECT_EQ(run.result.outcome, c.stopAtFirstEvents ? RunOutcome::Stopped : RunOutcome::TimeUp);
        EXPECT_EQ(frames, static_cast<long>(host.frameSeconds.size()));
        EXPECT_EQ(frames, 2 + 3 * c.lastFrame) << "a frame missing in some second";
        // Three chords, two lines each, in every frame that got drawn.
        EXPECT_EQ(canvas.lines.size(), 6U * static_cast<std::size_t>(frames));
        if (c.stopAtFirstEvents) {
            // The stopping frame turned and pulsed the figure but neither
            // moved nor drew it.
            EXPECT_NE(figures.ang[1], host.lastFrame.ang[1]);
            EXPECT_NE(figures.rad[1], host.lastFrame.rad[1]);
            EXPECT_EQ(figures.cx[1], host.lastFrame.cx[1]);
            EXPECT_EQ(figures.cy[1], host.lastFrame.cy[1]);
        }
    }
}

TEST(RunFrames, MovementAndPulsingOnlyWhenSwitchedOn)
{
    struct Case {
        const char *name;
        bool movement, dilate;
    };
    const Case cases[] = {{"both off", false, false}, {"movement", true, false}, {"pulsing", false, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FigureSet figures = oneFigure(3);
        RunSettings settings;
        settings.movement = c.movement;
        settings.dilate = c.dilate;
        FrameRun run(false, 0, 1000);
        EXPECT_EQ(run.run(figures, settings, 5, 10), 10);
        EXPECT_EQ(figures.cx[1] != 400 || figures.cy[1] != 300, c.movement);
        EXPECT_EQ(figures.rad[1] != 100, c.dilate);
    }
}

TEST(RunFrames, ClosedWindowEndsTheRunAtOnceWithoutEndSteps)
{
    FigureSet figures = oneFigure(3);
    FrameRun run(false, 0);
    run.host.abandonAtEvents = true;
    EXPECT_EQ(run.run(figures, RunSettings{}, 2), 2);
    EXPECT_EQ(run.host.eventSeconds, std::vector<int>{1});
    EXPECT_EQ(run.canvas.lines.size(), 2U * 6U);
    EXPECT_EQ(run.result.outcome, RunOutcome::SurfaceGone);
}

TEST(RunFrames, FrameLimitEndsTheRunWithItsEndSteps)
{
    FigureSet figures = oneFigure(5);
    FrameRun run(false, 0, 1000);
    EXPECT_EQ(run.run(figures, RunSettings{}, 999, 7), 7);
    EXPECT_EQ(run.host.frameSeconds.size(), 7U);
    EXPECT_EQ(run.result.outcome, RunOutcome::FrameLimit);
    EXPECT_EQ(run.canvas.lines.size(), 7U * 20U);
}

TEST(RunFrames, AStallOverHalfTimeStillShowsTheStopButton)
{
    // Run time 6: half time is second 3. A stall in the frame of second 2
    // carries the run on to second 4, so no frame falls in second 3.
    FigureSet figures = oneFigure(3);
    FrameRun run;
    run.time.at(std::chrono::seconds(2), [&] { run.time.advanceTo(std::chrono::seconds(4)); });
    run.run(figures, RunSettings{}, 6);
    ASSERT_FALSE(run.host.stopButtonSeconds.empty()) << "the second half had no stop button";
    EXPECT_EQ(run.host.stopButtonSeconds, std::vector<int>{4}) << "shown once, at the first frame after half time";
    EXPECT_EQ(run.host.eventSeconds.front(), 4);
    EXPECT_EQ(run.endSecond, 7);
}

TEST(RunFrames, TheRunLastsItsRunTimeWhateverTheWallClockDoes)
{
    using std::chrono::hours;
    using std::chrono::seconds;
    struct Case {
        const char *name;
        int startSecondOfDay;
        int startMillisecond;
        seconds shift; // of the wall clock, three seconds into the run
    };
    const Case cases[] = {
        {"an hour forwards", 10 * 3600, 0, hours(1)},
        {"thirteen hours back", 10 * 3600, 0, -hours(13)},
        {"a daylight-saving change in spring", 2 * 3600 - 4, 500, hours(1)},
        {"a daylight-saving change in autumn", 3 * 3600 - 4, 500, -hours(1)},
        {"through midnight and back", 24 * 3600 - 2, 250, -hours(23)},
        {"a day forwards", 12 * 3600, 999, hours(24)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FigureSet figures = oneFigure(3);
        FrameRun run(false, c.startSecondOfDay, 60);
        run.time.at(seconds(3), [&] { run.time.shiftWallClock(c.shift); });
        run.run(figures, RunSettings{}, 15);
        // The run's seconds begin where the local clock's second does, so
        // it lasts more than 15 seconds and at most 16 of steady time.
        const SteadyTime lasted = run.time.lastReading();
        EXPECT_GT(lasted, seconds(15));
        EXPECT_LE(lasted, seconds(16));
        EXPECT_EQ(run.result.outcome, RunOutcome::TimeUp);
        for (std::size_t n = 1; n < run.host.frameSeconds.size(); ++n)
            ASSERT_GE(run.host.frameSeconds[n], run.host.frameSeconds[n - 1]) << "the seconds went back";
    }
}

} // namespace
} // namespace dedurovaz
