#include "platform/runtime/random_source.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

namespace dedurovaz {
namespace {

TEST(SeededRandom, SameSeedSameDrawsOtherSeedOtherDraws)
{
    SeededRandom a(42), b(42), c(43);
    std::vector<float> drawsA, drawsB, drawsC;
    for (int i = 0; i < 100; ++i) {
        drawsA.push_back(a.next());
        drawsB.push_back(b.next());
        drawsC.push_back(c.next());
    }
    EXPECT_EQ(drawsA, drawsB);
    EXPECT_NE(drawsA, drawsC);

    // Seeding again after 100 draws must restart the sequence from its first value.
    a.seed(42);
    EXPECT_EQ(a.next(), drawsA.front());
}

TEST(SeededRandom, MatchesThePcg32ReferenceOutput)
{
    // First outputs of the reference pcg32 with seed 42 and stream 54, whose
    // increment is the one this generator uses.
    SeededRandom random(42);
    const std::uint32_t expected[] = {0xa15c02b7, 0x7b47f409, 0xba1d3330, 0x83d2f293, 0xbfa4784b, 0xcbed606e};
    for (std::uint32_t value : expected)
        EXPECT_EQ(random.nextBits(), value);
}

TEST(SeededRandom, DrawsAreUniformInHalfOpenUnitInterval)
{
    SeededRandom random(7);
    int buckets[10] = {};
    constexpr int kDraws = 200000;
    for (int i = 0; i < kDraws; ++i) {
        const float r = random.next();
        ASSERT_GE(r, 0.0F);
        ASSERT_LT(r, 1.0F);
        // The assertions above keep the index within 0 to 9; a draw of 1.0 would give 10, past the
        // array.
        ++buckets[static_cast<int>(r * 10)];
    }
    // Each bucket should hold 20000 draws, give or take 2000. The seed is fixed, so the counts do
    // not vary between runs.
    for (int count : buckets)
        EXPECT_NEAR(count, kDraws / 10, kDraws / 100);
}

// Shows started together, one for each monitor, each draw a seed at the
// same moment: no two of them may get the same one.
TEST(SystemSeed, SeedsDrawnAtOnceAllDiffer)
{
    constexpr int kThreads = 16;
    std::vector<std::uint64_t> seeds(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&seeds, i] { seeds[static_cast<std::size_t>(i)] = systemSeed(); });
    for (std::thread &thread : threads)
        thread.join();
    seeds.push_back(systemSeed());
    seeds.push_back(systemSeed());
    EXPECT_EQ(std::set<std::uint64_t>(seeds.begin(), seeds.end()).size(), seeds.size());
}

} // namespace
} // namespace dedurovaz
