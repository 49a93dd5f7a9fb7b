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
//
// The draws are inline: with a bound known where they are called, the
// compiler replaces the division by a multiplication. Bounds drawn below over
// and over (the lengths of word lists) are kept as a Bound, which works its
// division out once.

#include <array>
#include <cstdint>

namespace Vantrel::Platform {

__extension__ typedef unsigned __int128 PrngWide;

// A bound n for NextBelow with its remainder worked out by multiplication
// (exact for every 64-bit value and bound: Lemire, Kaser and Kurz, "Faster
// remainder by direct computation", 2019).
class Bound {
public:
    Bound() = default;
    explicit Bound(uint64_t n) : n_(n), inverse_(n == 0 ? 0 : ~PrngWide(0) / n + 1) {}

    uint64_t N() const { return n_; }
    // x mod n, for n of at least 1.
    uint64_t Remainder(uint64_t x) const {
        const PrngWide low = inverse_ * x;
        const PrngWide bottom = (low & ~uint64_t(0)) * n_ >> 64;
        const PrngWide top = (low >> 64) * n_;
        return uint64_t((bottom + top) >> 64);
    }

private:
    uint64_t n_ = 0;
    PrngWide inverse_ = 0;
};

class Prng {
public:
    explicit Prng(int32_t seed = 0) { Reseed(seed); }

    // Starts the sequence of `seed` again, without allocating.
    void Reseed(int32_t seed);

    // One raw 64-bit step.
    uint64_t NextUInt64() {
        const uint64_t result = Rotl(s_[1] * 5, 7) * 9;
        const uint64_t t = s_[1] << 17;
        s_[2] ^= s_[0];
        s_[3] ^= s_[1];
        s_[1] ^= s_[2];
        s_[0] ^= s_[3];
        s_[2] ^= t;
        s_[3] = Rotl(s_[3], 45);
        return result;
    }
    // A whole number in [0, n), every value equally likely; 0 when n is 0.
    uint64_t NextBelow(uint64_t n) {
        if (n == 0)
            return 0;
        return Accepted(n) % n;
    }
    // The same draw for a bound kept for many draws.
    uint64_t NextBelow(const Bound& bound) {
        if (bound.N() == 0)
            return 0;
        return bound.Remainder(Accepted(bound.N()));
    }
    // A whole number in [0, maxExclusive); 0 when maxExclusive <= 0.
    int32_t Next(int32_t maxExclusive) {
        if (maxExclusive <= 0)
            return 0;
        return static_cast<int32_t>(NextBelow(static_cast<uint64_t>(maxExclusive)));
    }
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
    static constexpr uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

    // The first draw that is not one of the (2^64 - n) mod n low values that
    // would make x mod n biased. That count is below n, so a draw of n or
    // more is taken without working it out.
    uint64_t Accepted(uint64_t n) {
        uint64_t x = NextUInt64();
        if (x < n) {
            const uint64_t threshold = (0 - n) % n;
            while (x < threshold)
                x = NextUInt64();
        }
        return x;
    }

    std::array<uint64_t, 4> s_{};
};

}  // namespace Vantrel::Platform
