#pragma once

#include <cstdint>

namespace dedurovaz {

// A source of uniform draws in [0, 1) as 4-byte reals; 1.0 is never drawn.
// A run seeds it once when it starts. Tests substitute a scripted source to
// check the order of draws.
class RandomSource {
public:
    virtual ~RandomSource() = default;
    virtual void seed(std::uint64_t seed) = 0;
    virtual float next() = 0;
};

// The program's generator: PCG32 (O'Neill's permuted congruential generator,
// XSH-RR output over a 64-bit LCG, stream 54). A draw takes the top 24 bits of one
// output, so every value is a multiple of 2^-24 below 1.
class SeededRandom final : public RandomSource {
public:
    explicit SeededRandom(std::uint64_t seed = 0) { SeededRandom::seed(seed); }

    void seed(std::uint64_t seed) override;
    float next() override;
    std::uint32_t nextBits();

private:
    std::uint64_t state_ = 0;
};

// A seed that no other process gets, from the system's random source
// (getrandom): two shows started in the same microsecond, one on each
// monitor, get different seeds. Where the source cannot answer, the time in
// nanoseconds and the process id, mixed.
std::uint64_t systemSeed();

} // namespace dedurovaz
