#include "platform/draw/band_workers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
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

// A job that throws, on the calling thread or on a worker: run() returns
// only when every other band's call has returned, throws the exception it
// caught, and the next run works as ever.
TEST(BandWorkers, ThrowingJobWaitsForTheOthersAndIsRethrown)
{
    struct Case {
        const char *name;
        int count;
        int throwing;
    };
    const Case cases[] = {
        {"on the calling thread", 6, 0},
        {"on a worker", 6, 4},
        {"on the last worker", 3, 2},
    };
    BandWorkers workers;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<bool> thrown{false};
        std::atomic<int> finished{0};
        std::vector<long> sums(std::size_t(c.count), 0);
        try {
            // The job is a temporary: a worker still using it after run()
            // has left would read a destroyed object.
            workers.run(c.count, std::function<void(int)>([&, throwing = c.throwing](int band) {
                if (band == throwing) {
                    thrown = true;
                    throw std::runtime_error("band " + std::to_string(band));
                }
                // The others go on well after the throw.
                while (!thrown)
                    std::this_thread::yield();
                for (long k = 0; k < 2'000'000; ++k)
                    sums[std::size_t(band)] += k & 1;
                ++finished;
            }));
            ADD_FAILURE() << "run() returned without the job's exception";
        } catch (const std::runtime_error &error) {
            EXPECT_EQ(std::string(error.what()), "band " + std::to_string(c.throwing));
            EXPECT_EQ(finished.load(), c.count - 1) << "run() left while bands were still drawn";
        }
        for (int round = 1; round <= 3; ++round) {
            std::vector<int> runs(8, 0);
            workers.run(8, [&](int band) { ++runs[std::size_t(band)]; });
            EXPECT_EQ(runs, std::vector<int>(8, 1)) << round;
        }
    }
}

} // namespace
} // namespace dedurovaz
