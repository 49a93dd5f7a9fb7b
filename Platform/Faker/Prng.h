#pragma once
// The pinned pseudo-random generator of the product.
//
// Algorithm (fixed for good: saved seeds must reproduce runs on every machine
// and in every version):
//   * state: xoshiro256** (Blackman and Vigna), four 64-bit words;
//   * seeding: the 32-bit seed, taken as an unsigned 32-bit number, is the
//     starting value of a SplitMix64 sequence whose first four outputs fill the
//     state (never all zero);
//   * NextUInt64: one xoshiro256** step;
//   * NextBelow(n): unbiased by rejection: draws x until x >= (2^64 - n) mod n,
//     then x mod n;
//   * NextDouble: the top 53 bits of one step times 2^-53, in [0, 1).
// Everything else is built from these three draws. No std:: distribution is
// used anywhere (their results differ between standard libraries).

#include <array>
#include <cstdint>

namespace Vantrel::Platform {

class Prng {
public:
    explicit Prng(int32_t seed = 0) { Reseed(seed); }

    // Starts the sequence of `seed` again, without allocating.
    void Reseed(int32_t seed);

    // One raw 64-bit step.
    uint64_t NextUInt64();
    // A whole number in [0, n), every value equally likely; 0 when n is 0.
    uint64_t NextBelow(uint64_t n);
    // A whole number in [0, maxExclusive); 0 when maxExclusive <= 0.
    int32_t Next(int32_t maxExclusive);
    // A whole number in [min, maxExclusive); min when the range is empty.
    int32_t Next(int32_t min, int32_t maxExclusive);
    // A whole number in [min, maxExclusive) over the full 64-bit range; min when
    // the range is empty.
    int64_t NextInt64(int64_t min, int64_t maxExclusive);
    // A whole number in [min, max], both ends included; min when max < min.
    int64_t Between(int64_t min, int64_t max);
    // A floating number in [0, 1).
    double NextDouble();

private:
    std::array<uint64_t, 4> s_{};
};

}  // namespace Vantrel::Platform
