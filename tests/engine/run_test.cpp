/*
 * Drives animate() from set-up to the last frame with a fake canvas, a test clock and a scripted
 * random source. The canvas's clear hook and the host's overrides append to one shared Log, so the
 * order of calls across the two objects can be compared as a single list. The tests check that
 * order, where the seed comes from, and which limit ends the run.
 */
#include "engine/run.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/engine_test_doubles.h"
#include "tests/support/test_time.h"

namespace dedurovaz {
namespace {

// A surface and a host that write what the run asks of them into one log,
// in order.
struct Log {
    std::vector<std::string> entries;
};

FakeCanvas loggingCanvas(Log &log)
{
    FakeCanvas canvas;
    // The hook keeps a reference to the log, so the Log must outlive the returned canvas.
    canvas.afterClear = [&log] { log.entries.push_back("clear"); };
    return canvas;
}

class LoggingHost final : public NullRunHost {
public:
    explicit LoggingHost(Log &log) : log_(log) {}
    void hiderows(const std::int16_t &count) override { log_.entries.push_back("hiderows " + std::to_string(count)); }
    void setUpDone(const FigureSet &figures) override
    {
        log_.entries.push_back("set up " + std::to_string(figures.figs));
        // Copied at the moment set-up is reported, because a look after the run could not tell
        // whether the table was filled before the first frame.
        costab0 = figures.costab[0];
    }
    void frameDone(const FigureSet &) override { ++frames; }

    int frames = 0;
    float costab0 = 0;

private:
    Log &log_;
};

TEST(Run, SetUpInTheOrderOfTheDesignThenTheFrames)
{
    struct Case {
        const char *name;
        bool manual;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {"automatic", false, {"clear", "set up 2"}},
        {"manual", true, {"clear", "hiderows 2", "clear", "set up 2"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Log log;
        FakeCanvas canvas = loggingCanvas(log);
        LoggingHost host(log);
        TestTime time(10 * 3600 + 7);
        time.advancePerReading(100);
        ScriptedRandom random({}, 0.25F);
        RunRequest request;
        request.settings.figs = 2;
        request.settings.manual = c.manual;
        // One row for each of the two figures. The automatic case is given them too, yet its
        // expected log has no "hiderows" and only one clear.
        request.rows = {{5, 100, 120, 40}, {3, 300, 200, 80}};
        request.runTime = 2;
        const RunResult result = animate(request, {time.local(), time.steady(), random, canvas}, host);
        const long frames = result.frames;
        EXPECT_EQ(log.entries, c.log);
        EXPECT_EQ(result.outcome, RunOutcome::TimeUp);
        EXPECT_EQ(random.seeds, std::vector<std::uint64_t>{10 * 3600 + 7}) << "seeded from the time of day";
        EXPECT_EQ(host.costab0, 1.0F) << "the tables are filled before the frames";
        EXPECT_EQ(frames, host.frames);
        EXPECT_GT(frames, 200);
    }
}

TEST(Run, AGivenSeedAndFrameLimitAreKept)
{
    Log log;
    FakeCanvas canvas = loggingCanvas(log);
    LoggingHost host(log);
    TestTime time;
    ScriptedRandom random({}, 0.5F);
    RunRequest request;
    request.settings.figs = 1;
    request.seed = 42;
    request.maxFrames = 3;
    // Five seconds leave room for the three frames, so the frame limit is what ends this run.
    request.runTime = 5;
    const RunResult result = animate(request, {time.local(), time.steady(), random, canvas}, host);
    EXPECT_EQ(result.frames, 3);
    EXPECT_EQ(result.outcome, RunOutcome::FrameLimit);
    EXPECT_EQ(random.seeds, std::vector<std::uint64_t>{42});
    // Three frames of one figure: 0.5 gives 10 points, 45 chords, two lines each.
    EXPECT_EQ(canvas.lines.size(), 3U * 2U * 45U);
}

} // namespace
} // namespace dedurovaz
