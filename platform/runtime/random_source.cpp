#include "platform/runtime/random_source.h"

#include <cerrno>
#include <ctime>

#include <sys/random.h>
#include <unistd.h>

namespace dedurovaz {

namespace {
constexpr std::uint64_t kMultiplier = 6364136223846793005ULL;
// The increment of the reference generator's stream 54.
constexpr std::uint64_t kIncrement = (54ULL << 1U) | 1U;
} // namespace

void SeededRandom::seed(std::uint64_t seed)
{
    // The reference PCG32 seeding: step once, add the seed, step again.
    state_ = 0;
    nextBits();
    state_ += seed;
    nextBits();
}

std::uint32_t SeededRandom::nextBits()
{
    const std::uint64_t old = state_;
    state_ = old * kMultiplier + kIncrement;
    const auto xorshifted = static_cast<std::uint32_t>(((old >> 18U) ^ old) >> 27U);
    const auto rotation = static_cast<std::uint32_t>(old >> 59U);
    return (xorshifted >> rotation) | (xorshifted << ((32U - rotation) & 31U));
}

float SeededRandom::next()
{
    // 24 bits fill a float's mantissa exactly, so the result is below 1.0
    // and no rounding can carry it up to 1.0.
    return static_cast<float>(nextBits() >> 8U) * (1.0F / 16777216.0F);
}

std::uint64_t systemSeed()
{
    std::uint64_t seed = 0;
    ssize_t got = -1;
    do
        got = getrandom(&seed, sizeof seed, 0);
    while (got < 0 && errno == EINTR);
    if (got == static_cast<ssize_t>(sizeof seed))
        return seed;
    // No random source (a kernel before 3.17, a filter that refuses the
    // call): what differs between two processes, through SplitMix64's
    // finaliser so that near values give far seeds.
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::uint64_t mixed = static_cast<std::uint64_t>(now.tv_sec) * 1000000000ULL +
                          static_cast<std::uint64_t>(now.tv_nsec) + (static_cast<std::uint64_t>(getpid()) << 40U);
    mixed = (mixed ^ (mixed >> 30U)) * 0xbf58476d1ce4e5b9ULL;
    mixed = (mixed ^ (mixed >> 27U)) * 0x94d049bb133111ebULL;
    return mixed ^ (mixed >> 31U);
}

} // namespace dedurovaz
