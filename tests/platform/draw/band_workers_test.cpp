#include "platform/draw/band_workers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace dedurovaz {
namespace {

// Every band's job runs once a run, band 0 on the calling thread and each
// other band always on the same thread of its own, whatever the counts of
// the runs before.
TEST(BandWorkers, RunsEachBandOnceOnItsOwnThread)
{
    BandWorkers workers;
    std::map<int, std::thread::id> threadOfBand;
    for (int count : {1, 3, 8, 2, 5, 8, 1, 4}) {
        SCOPED_TRACE(count);
        std::mutex mutex;
        std::vector<int> runs(std::size_t(count), 0);
        std::map<int, std::thread::id> seen;
        workers.run(count, [&](int band) {
            std::lock_guard lock(mutex);
            ++runs[std::size_t(band)];
            seen[band] = std::this_thread::get_id();
        });
        for (int band = 0; band < count; ++band) {
            EXPECT_EQ(runs[std::size_t(band)], 1) << band;
            if (band == 0) {
                EXPECT_EQ(seen[band], std::this_thread::get_id());
                continue;
            }
            EXPECT_NE(seen[band], std::this_thread::get_id()) << band;
            if (threadOfBand.count(band)) {
                EXPECT_EQ(seen[band], threadOfBand[band]) << band;
            }
            threadOfBand[band] = seen[band];
        }
    }
}

// The work of one run is done, and visible, when run() returns; many runs
// in a row neither lose a band nor wait for ever.
TEST(BandWorkers, ReturnsWhenEveryBandIsDone)
{
    BandWorkers workers;
    std::vector<long> sums(7, 0);
    for (int round = 1; round <= 2000; ++round) {
        workers.run(7, [&](int band) { sums[std::size_t(band)] += round; });
        ASSERT_EQ(sums[6], long(round) * (round + 1) / 2) << round;
    }
    EXPECT_GE(usableProcessors(), 1);
}

} // namespace
} // namespace dedurovaz
