#include "engine/frame_loop.h"

#include <cmath>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "engine/generation.h"
#include "engine/run_host.h"
#include "platform/runtime/clock.h"
#include "tests/support/engine_test_doubles.h"
#include "tests/support/test_time.h"

namespace dedurovaz {
namespace {

// One figure of npts points, rad 100 around (400, 300), not turning.
FigureSet oneFigure(std::int16_t npts, float ang = 0, float rotstep = 0)
{
    FigureSet figures;
    fillTables(figures);
    figures.figs = 1;
    figures.npts[1] = npts;
    figures.cx[1] = 400;
    figures.cy[1] = 300;
    figures.rad[1] = 100;
    figures.minrad[1] = 75;
    figures.maxrad[1] = 150;
    figures.raddir[1] = 1;
    figures.movedir[1] = 2;
    figures.figcolor[1] = rgb(200, 100, 50);
    figures.ang[1] = ang;
    figures.angstep[1] = static_cast<float>(360.0 / npts);
    figures.rotstep[1] = rotstep;
    return figures;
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
    FigureSet figures = oneFigure(30);
    figures.npts[1] = 40; // only a hand-made set can hold this
    ASSERT_NO_THROW(computeVertices(figures));
    RecordingCanvas canvas(800, 600);
    drawChords(figures, canvas);
    EXPECT_EQ(canvas.lines.size(), 2U * 30 * 29 / 2);
}

TEST(Chords, EveryChordErasedThenDrawnFigureByFigure)
{
    FigureSet figures = oneFigure(13);
    figures.figs = 2;
    figures.npts[2] = 3;
    figures.cx[2] = 100;
    figures.cy[2] = 100;
    figures.rad[2] = 30;
    figures.angstep[2] = 120;
    figures.rotstep[2] = 3;
    figures.figcolor[2] = rgb(60, 70, 80);

    RecordingCanvas canvas(800, 600);
    canvas.back = rgb(1, 2, 3);
    for (int frame = 1; frame <= 2; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        canvas.lines.clear();
        computeVertices(figures);
        drawChords(figures, canvas);
        // 13 points: 78 chords, 156 lines; 3 points: 3 chords, 6 lines.
        ASSERT_EQ(canvas.lines.size(), 156U + 6U);
        std::size_t n = 0;
        for (int i = 1; i <= 2; ++i) {
            const auto &old = figures.oldvert[i];
            const auto &now = figures.vert[i];
            for (int a = 1; a < figures.npts[i]; ++a) {
                for (int b = a + 1; b <= figures.npts[i]; ++b) {
                    SCOPED_TRACE("figure " + std::to_string(i) + " chord " + std::to_string(a) + "-" +
                                 std::to_string(b));
                    const RecordingCanvas::Line &erase = canvas.lines[n++];
                    const RecordingCanvas::Line &draw = canvas.lines[n++];
                    EXPECT_EQ(erase.colour, canvas.back);
                    EXPECT_EQ(erase.x1, old[kX][a]);
                    EXPECT_EQ(erase.y1, old[kY][a]);
                    EXPECT_EQ(erase.x2, old[kX][b]);
                    EXPECT_EQ(erase.y2, old[kY][b]);
                    if (frame == 1) {
                        // Nothing was drawn before: every erase is the point (0, 0).
                        EXPECT_TRUE(erase.x1 == 0 && erase.y1 == 0 && erase.x2 == 0 && erase.y2 == 0);
                    }
                    EXPECT_EQ(draw.colour, figures.figcolor[i]);
                    EXPECT_EQ(draw.x1, now[kX][a]);
                    EXPECT_EQ(draw.y1, now[kY][a]);
                    EXPECT_EQ(draw.x2, now[kX][b]);
                    EXPECT_EQ(draw.y2, now[kY][b]);
                }
            }
        }
    }
}

TEST(Chords, BackgroundColourIsReadForEveryErase)
{
    // A surface whose background changes at every reading.
    class ChangingCanvas final : public RecordingCanvas {
    public:
        ChangingCanvas() : RecordingCanvas(800, 600) {}
        Colour backColor() const override { return ++reads_; }

    private:
        mutable Colour reads_ = 0;
    };
    FigureSet figures = oneFigure(4);
    computeVertices(figures);
    ChangingCanvas canvas;
    drawChords(figures, canvas);
    ASSERT_EQ(canvas.lines.size(), 12U);
    for (std::size_t n = 0; n < canvas.lines.size(); n += 2)
        EXPECT_EQ(canvas.lines[n].colour, static_cast<Colour>(n / 2 + 1));
}

// A host that records in which elapsed second each of its steps was asked
// for, and can set the stop flag while events are processed. The flag
// starts set, so a run that does not clear it stops at its first events.
class ScriptedHost final : public RunHost {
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
    RecordingCanvas canvas{800, 600};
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
        const RecordingCanvas &canvas = run.canvas;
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
