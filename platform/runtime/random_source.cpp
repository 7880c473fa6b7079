#include "platform/runtime/random_source.h"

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

} // namespace dedurovaz
