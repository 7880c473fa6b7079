/*
 * Runs whole shows against test doubles: a clock that moves on by a set fraction of a second per
 * reading, a seeded random source and a canvas that records what is drawn. A test fills a
 * ShowRequest, passes runShow the services and a host, and then compares the result with what the
 * host and the canvas noted. Since time moves with the readings and not with the real clock, the
 * length of a set can be checked as an exact number of frames.
 */
#include "engine/show.h"

#include <vector>

#include <gtest/gtest.h>

#include "engine/run_host.h"
#include "platform/runtime/random_source.h"
#include "tests/support/engine_test_doubles.h"
#include "tests/support/figure_set_builder.h"
#include "tests/support/test_time.h"

namespace dedurovaz {
namespace {

// Keeps the first frame of every set, counts the frames, and ends the show
// after a given number of them.
class RecordingShowHost final : public ShowHost {
public:
    // With endAfter 0 this host never ends the show, so the request's maxFrames has to.
    explicit RecordingShowHost(long endAfter = 0) : endAfter_(endAfter) {}

    void setStarted(const FigureSet &figures) override
    {
        // Stores a copy, so later changes to the running set leave the recorded start untouched.
        sets.push_back(figures);
        // The number of frames done before this set: 0 for the first, 120 for the second when a
        // set lasts 120 frames.
        framesAtSetStart.push_back(frames);
    }
    void processEvents() override { ++processed; }
    bool ended() const override { return endAfter_ > 0 && frames >= endAfter_; }
    void frameDone(const FigureSet &) override { ++frames; }

    std::vector<FigureSet> sets;
    std::vector<long> framesAtSetStart;
    long frames = 0;
    long processed = 0;

private:
    long endAfter_;
};

// The doubles for one run. The tests read the canvas after runShow returns, so the Show has to
// outlive the run, and a new one starts again with an empty record.
struct Show {
    TestTime time;
    SeededRandom random;
    FakeCanvas canvas;
    RunServices services() { return {time.local(), time.steady(), random, canvas}; }
};

TEST(Show, OneSetAfterAnotherEachLastingItsSeconds)
{
    Show show;
    show.time.advancePerReading(60); // a frame costs a sixtieth of a second
    RecordingShowHost host;
    ShowRequest request;
    request.setSeconds = 2;
    request.seed = 7;
    // 420 frames at 120 a set make three full sets and a fourth cut off after 60 frames, hence
    // four sets and four clears below.
    request.maxFrames = 60 * 7;
    const ShowResult result = runShow(request, show.services(), host);

    EXPECT_EQ(result.outcome, ShowOutcome::FrameLimit);
    EXPECT_EQ(result.frames, 60 * 7);
    ASSERT_EQ(result.sets, 4);
    ASSERT_EQ(host.sets.size(), 4U);
    EXPECT_EQ(show.canvas.clears, 4) << "the surface is cleared for every set";
    for (std::size_t set = 0; set < host.sets.size(); ++set) {
        SCOPED_TRACE(set);
        EXPECT_EQ(host.framesAtSetStart[set], static_cast<long>(set) * 120) << "a set lasts two seconds of frames";
        EXPECT_EQ(host.sets[set].figs, kShowFigures);
        if (set > 0) {
            EXPECT_NE(figuresOf(host.sets[set]), figuresOf(host.sets[set - 1])) << "a set differs from the one before";
        }
    }
    EXPECT_EQ(host.processed, result.frames) << "events before the first frame and after each but the last";
}

TEST(Show, TheSameSeedGivesTheSameShow)
{
    ShowRequest request;
    request.setSeconds = 1;
    // 60 frames a set, so 150 frames reach halfway into a third set.
    request.maxFrames = 150;
    request.settings.figs = 5;
    request.settings.dilate = false;
    // Each call builds its own Show and host, so two runs share nothing but the request, whose
    // seed is replaced here.
    const auto run = [&](std::uint64_t seed) {
        Show show;
        show.time.advancePerReading(60);
        RecordingShowHost host;
        request.seed = seed;
        runShow(request, show.services(), host);
        return std::make_pair(host.sets, show.canvas.lines);
    };
    const auto first = run(11);
    const auto again = run(11);
    const auto other = run(12);
    ASSERT_EQ(first.first.size(), 3U);
    ASSERT_EQ(again.first.size(), 3U);
    for (std::size_t set = 0; set < 3; ++set) {
        EXPECT_EQ(figuresOf(first.first[set]), figuresOf(again.first[set])) << set;
    }
    // Equal sizes are required first, because the loop uses one index for both lists.
    ASSERT_EQ(first.second.size(), again.second.size());
    for (std::size_t line = 0; line < first.second.size(); ++line) {
        ASSERT_EQ(first.second[line].x1, again.second[line].x1) << line;
        ASSERT_EQ(first.second[line].y2, again.second[line].y2) << line;
    }
    // The seed after 11 starts the second set: a show begun at 12 is the
    // first show one set on.
    EXPECT_EQ(figuresOf(other.first[0]), figuresOf(first.first[1]));
    // Rules out that the equality above holds merely because every seed gives the same figures.
    EXPECT_NE(figuresOf(other.first[0]), figuresOf(first.first[0]));
}

TEST(Show, TheSettingsReachEveryFigure)
{
    Show show;
    show.time.advancePerReading(60);
    RecordingShowHost host;
    ShowRequest request;
    request.seed = 3;
    // setSeconds keeps its default, which must cover these 90 frames, or 1.5 seconds, for the
    // single set expected below.
    request.maxFrames = 90;
    request.settings = {.figs = 30, .manual = true, .rotationStep = 0, .movement = false, .dilate = false};
    runShow(request, show.services(), host);
    ASSERT_EQ(host.sets.size(), 1U);
    const FigureSet &set = host.sets[0];
    EXPECT_EQ(set.figs, 30);
    // Figures are numbered from 1 to figs inclusive; index 0 is not one of them.
    for (int i = 1; i <= set.figs; ++i) {
        SCOPED_TRACE(i);
        EXPECT_GE(set.npts[i], 3) << "Automatic figures even when manual is asked for";
        EXPECT_EQ(set.rotstep[i], 0.0F);
    }
    // Without movement and pulsing every frame draws the same chords again.
    const auto &lines = show.canvas.lines;
    // Also keeps the two indexes counted back from the end within the list.
    ASSERT_GT(lines.size(), 4U);
    EXPECT_EQ(lines[lines.size() - 1].x1, lines[lines.size() - 2].x1);
    EXPECT_EQ(lines[lines.size() - 1].y1, lines[lines.size() - 2].y1);
}

TEST(Show, EndsWhenTheHostSaysSo)
{
    struct Case {
        const char *name;
        long endAfter;
        long frames;
        long sets;
    };
    // With 60 frames a set, ending at frame 60 must not open a second set, while 125 is 60 + 60 +
    // 5 and so falls in the third.
    const Case cases[] = {
        {"in the first set", 10, 10, 1},
        {"on the last frame of a set", 60, 60, 1},
        {"in the third set", 125, 125, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Show show;
        show.time.advancePerReading(60);
        RecordingShowHost host(c.endAfter);
        ShowRequest request;
        request.setSeconds = 1;
        request.seed = 1;
        const ShowResult result = runShow(request, show.services(), host);
        EXPECT_EQ(result.outcome, ShowOutcome::Ended);
        EXPECT_EQ(result.frames, c.frames);
        EXPECT_EQ(result.sets, c.sets);
    }

    // A host that has ended before the first frame gets no set at all.
    class EndedHost final : public ShowHost {
    public:
        // setStarted is left to the base class; the zero set count below shows that none began.
        void processEvents() override {}
        bool ended() const override { return true; }
        void frameDone(const FigureSet &) override { ADD_FAILURE() << "a frame after the end"; }
    } ended;
    Show show;
    const ShowResult result = runShow({.seed = 1}, show.services(), ended);
    EXPECT_EQ(result.sets, 0);
    EXPECT_EQ(result.frames, 0);
    EXPECT_EQ(show.canvas.clears, 0);
}

} // namespace
} // namespace dedurovaz
