// A long run, driven by a test clock: the longest run time there is, with
// thirty figures turning, moving and pulsing, frame after frame. The frame
// loop must keep its memory flat, keep every figure drawable and end exactly
// when the clock says the run time is over.

#include "engine/frame_loop.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <string>

#include <malloc.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "engine/entry_rules.h"
#include "engine/figure_set.h"
#include "engine/generation.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/random_source.h"
#include "tests/support/engine_test_doubles.h"
#include "tests/support/test_time.h"

namespace dedurovaz {
namespace {

constexpr std::int16_t kRunTime = kMaxRunTime;
// 101 steady readings a second make 100,999 frames. Every frame runs the same code,
// so under the sanitizers, where a frame costs some ten times as much, a
// fifth of them still shows whatever a sanitizer can find in a long run and
// keeps the test within seconds.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kReadsPerSecond = 21;
#else
constexpr int kReadsPerSecond = 101;
#endif
// Ten minutes before midnight, so the local clock goes through the turn of
// an hour and of the day during the run.
constexpr int kStartSecond = 23 * 3600 + 50 * 60;

// A figure can be drawn when all its vertices are finite numbers within the
// 16-bit plane the figures live in.
bool drawable(const FigureSet &figures, int i)
{
    for (int v = 1; v <= heldPointCount(figures.npts[i]); ++v) {
        for (int axis : {kX, kY}) {
            const float value = figures.vert[i][axis][v];
            if (!std::isfinite(value) || std::abs(value) > 65536.0F)
                return false;
        }
    }
    return figures.npts[i] >= 3;
}

// Bytes of the heap in use, and the resident set in bytes.
struct MemoryUse {
    std::size_t heap = 0;
    long resident = 0;
};

MemoryUse memoryUse()
{
    MemoryUse use;
    use.heap = mallinfo2().uordblks;
    std::ifstream statm("/proc/self/statm");
    long size = 0;
    long pages = 0;
    if (statm >> size >> pages)
        use.resident = pages * ::sysconf(_SC_PAGESIZE);
    return use;
}

// Checks each frame as it is done, without allocating: every figure's
// chords were asked for, both erase and draw, and the memory in use is
// taken after the first frame and after the last.
class SoakHost final : public NullRunHost {
public:
    SoakHost(FakeCanvas &canvas, TestTime &time, long chordsPerFrame)
        : canvas_(canvas), time_(time), chordsPerFrame_(chordsPerFrame) {}

    void processEvents() override { ++eventRounds; }
    void frameDone(const FigureSet &figures) override
    {
        ++frames;
        if (canvas_.lineCount != 2 * chordsPerFrame_)
            ++framesMissingChords;
        for (int i = 1; i <= figures.figs; ++i) {
            if (!drawable(figures, i))
                ++undrawable;
        }
        canvas_.lineCount = 0;
        if (frames == 1)
            afterFirstFrame = memoryUse();
        lastFrameSecond = time_.elapsedSeconds();
    }

    long frames = 0;
    long framesMissingChords = 0;
    long undrawable = 0; // figures, counted once per frame
    long eventRounds = 0;
    int lastFrameSecond = -1;
    MemoryUse afterFirstFrame;

private:
    FakeCanvas &canvas_;
    TestTime &time_;
    long chordsPerFrame_;
};

TEST(Soak, ALongRunOfThirtyMovingPulsingFiguresStaysFlatAndEndsOnTime)
{
    RunSettings settings;
    settings.figs = kMaxFigures;
    settings.rotationStep = kRotationStep;
    settings.movement = true;
    settings.dilate = true;

    // A surface that keeps nothing: the host counts the lines of each frame.
    FakeCanvas canvas(1280, 720);
    canvas.keepLines = false;
    FigureSet figures;
    SeededRandom random(12345);
    fillTables(figures);
    generateAutomatic(figures, settings, random, canvas);
    ASSERT_EQ(figures.figs, kMaxFigures);
    long chords = 0;
    for (int i = 1; i <= figures.figs; ++i)
        chords += figures.npts[i] * (figures.npts[i] - 1) / 2;

    TestTime time(kStartSecond);
    time.advancePerReading(kReadsPerSecond);
    SoakHost host(canvas, time, chords);
    // The first reading of /proc sets up what file reading needs once.
    memoryUse();
    const RunResult result =
        runFrames(figures, settings, kRunTime, {time.local(), time.steady(), random, canvas}, host);
    const long frames = result.frames;
    const int endSecond = time.elapsedSeconds();
    const MemoryUse atEnd = memoryUse();

    // Two readings start the run and one follows every frame; the run ends
    // at the first reading past the run time, 1000 seconds in.
    EXPECT_EQ(frames, long{kReadsPerSecond} * (kRunTime + 1) - 1);
#if !defined(__SANITIZE_ADDRESS__)
    EXPECT_GE(frames, 100000);
#endif
    EXPECT_EQ(host.frames, frames);
    EXPECT_EQ(host.lastFrameSecond, kRunTime);
    EXPECT_EQ(result.outcome, RunOutcome::TimeUp);
    EXPECT_EQ(endSecond, kRunTime + 1);
    // Events are processed in every frame from half time on.
    EXPECT_EQ(host.eventRounds, frames - long{kReadsPerSecond} * (kRunTime / 2 + 1) + 1);

    EXPECT_EQ(host.framesMissingChords, 0);
    EXPECT_EQ(host.undrawable, 0);
    for (int i = 1; i <= figures.figs; ++i) {
        SCOPED_TRACE("figure " + std::to_string(i));
        EXPECT_GE(figures.npts[i], 6);
        EXPECT_LE(figures.npts[i], 13);
        EXPECT_GE(figures.movedir[i], 1);
        EXPECT_LE(figures.movedir[i], 12);
        EXPECT_GE(figures.rad[i], figures.minrad[i] - 1);
        EXPECT_LE(figures.rad[i], figures.maxrad[i] + 1);
        EXPECT_TRUE(figures.raddir[i] == 1 || figures.raddir[i] == -1);
    }

    // Nothing is allocated from the first frame on.
    EXPECT_EQ(atEnd.heap, host.afterFirstFrame.heap);
    EXPECT_LE(atEnd.resident - host.afterFirstFrame.resident, 256 * 1024);
    std::cout << "frames " << frames << ", heap in use after the first frame " << host.afterFirstFrame.heap
              << " bytes, at the end " << atEnd.heap << "; resident " << host.afterFirstFrame.resident
              << " and " << atEnd.resident << " bytes\n";
}

} // namespace
} // namespace dedurovaz
