/*
 * Runs the real show loop, and the host that ends it, against a recording surface and a clock the
 * test owns. The surface stamps each partial present with that clock's reading, so pacing can be
 * checked exactly. The clock, the host's time services and the surface's stamps come from one
 * TestTime. The second test asks the host directly whether the show has ended.
 */
#include "app/show_host.h"

#include <vector>

#include <QRegion>
#include <gtest/gtest.h>

#include "engine/run.h"
#include "platform/runtime/random_source.h"
#include "platform/screen/show_surface.h"
#include "tests/support/engine_test_doubles.h"
#include "tests/support/test_time.h"

namespace dedurovaz {
namespace {

// A surface that keeps what it was asked to put on the screen, and when.
class RecordingSurface final : public ShowSurface {
public:
    explicit RecordingSurface(TestTime &time) : time_(time) {}
    Canvas &canvas() override { return canvas_; }
    void present(const QRegion &changed) override
    {
        // The region and its time go in together, so the same index in both vectors means the same
        // present.
        presents.push_back(changed);
        times.push_back(time_.now());
    }
    void presentAll() override { ++wholePresents; }
    bool closed() const override { return closedNow; }

    std::vector<QRegion> presents;
    std::vector<SteadyTime> times;
    int wholePresents = 0;
    bool closedNow = false;

private:
    // Held by reference, so the TestTime has to outlive the surface; the tests declare it first.
    TestTime &time_;
    FakeCanvas canvas_{400, 300};
};

TEST(SurfaceShowHost, PacesEveryFrameAndPresentsWhatChangedWithinTheSurface)
{
    TestTime time;
    RecordingSurface surface(time);
    bool stop = false;
    SurfaceShowHost host(surface, time.services(), stop);
    SeededRandom random;
    ShowRequest request;
    request.seed = 9;
    request.setSeconds = 1;
    // At 60 frames a second, 90 frames fill one set and half of the next: 60 + 30.
    request.maxFrames = 90;
    const ShowResult result = runShow(request, {time.local(), time.steady(), random, surface.canvas()}, host);

    EXPECT_EQ(result.frames, 90);
    EXPECT_EQ(result.sets, 2) << "a second of frames at 60 a second, then a new set";
    EXPECT_EQ(surface.wholePresents, 2) << "the whole surface after each set's clear";
    // Fatal on a mismatch, because the loop below indexes times by the same frame numbers.
    ASSERT_EQ(surface.presents.size(), 90U);
    const QRegion bounds(0, 0, 400, 300);
    for (std::size_t frame = 0; frame < surface.presents.size(); ++frame) {
        SCOPED_TRACE(frame);
        // Needed beside the next check, since an empty region minus the bounds is empty too.
        EXPECT_FALSE(surface.presents[frame].isEmpty());
        EXPECT_EQ(surface.presents[frame] - bounds, QRegion()) << "nothing beyond the surface";
        // Multiplying before dividing keeps rounding from adding up: frame 1 is due at 16,666,666
        // ns, frame 3 at exactly 50,000,000.
        EXPECT_EQ(surface.times[frame], surface.times[0] + SteadyTime(frame * 1'000'000'000LL / 60));
    }
}

TEST(SurfaceShowHost, EndsAtTheStopFlagOrWhenTheSurfaceCloses)
{
    struct Case {
        const char *name;
        bool stop;
        bool closed;
        bool ended;
    };
    const Case cases[] = {
        {"neither", false, false, false},
        {"a signal", true, false, true},
        {"the surface closed", false, true, true},
        {"both", true, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestTime time;
        RecordingSurface surface(time);
        bool stop = c.stop;
        surface.closedNow = c.closed;
        SurfaceShowHost host(surface, time.services(), stop);
        EXPECT_EQ(host.ended(), c.ended);
    }
}

} // namespace
} // namespace dedurovaz
