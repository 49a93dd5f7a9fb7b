/*
 * Pins down the random number generator on which reproducible runs rest. Fixed seeds are compared
 * with stored outputs, then long runs of draws are checked for range, evenness and empty ranges.
 * The later tests compare Bound, built once from a number, with the plain % operator, and check
 * that drawing through it leaves the sequence unchanged. A draw moves the generator on, so
 * sequences that must match start from separate generators with the same seed.
 */
#include "Platform/Faker/Prng.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <set>
#include <vector>

using Vantrel::Platform::Prng;

namespace {

// Reference outputs of SplitMix64-seeded xoshiro256**, computed outside this
// code base from the published algorithms. They must never change: saved seeds
// reproduce runs.
struct Golden {
    int32_t seed;
    std::array<uint64_t, 4> raw;
    // A raw output is reduced by its remainder: for seed 0 the first one is 11091344671253066420
    // in decimal, which gives 20. Another way of reducing it would break this column while raw
    // still matched.
    std::array<uint64_t, 6> below100;
};

const Golden goldens[] = {
    {0,
     {0x99EC5F36CB75F2B4ULL, 0xBF6E1F784956452AULL, 0x1A5F849D4933E6E0ULL, 0x6AA594F1262D2D2CULL},
     {20, 82, 68, 32, 37, 98}},
    {1,
     {0xB3F2AF6D0FC710C5ULL, 0x853B559647364CEAULL, 0x92F89756082A4514ULL, 0x642E1C7BC266A3A7ULL},
     {57, 22, 0, 83, 71, 62}},
    {-1,
     {0x55E3F231329B5602ULL, 0x4F16521CB00EA1B8ULL, 0x86E8869C43C7DD52ULL, 0x0FA7A838921751ECULL},
     {66, 16, 70, 72, 48, 15}},
    {42,
     {0x15780B2E0C2EC716ULL, 0x6104D9866D113A7EULL, 0xAE17533239E499A1ULL, 0xECB8AD4703B360A1ULL},
     {42, 2, 9, 93, 76, 84}},
    {2147483647,
     {0x437D8D6D6D91FE4FULL, 0x8D37886ECED99432ULL, 0x3F9E82FA7AF15511ULL, 0xA4A686EFC5969D6FULL},
     {59, 98, 1, 83, 52, 98}},
};

TEST(Prng, GoldenSequences) {
    for (const Golden& g : goldens) {
        SCOPED_TRACE(g.seed);
        Prng raw(g.seed);
        for (uint64_t expected : g.raw)
            EXPECT_EQ(raw.NextUInt64(), expected);
        Prng below(g.seed);
        for (uint64_t expected : g.below100)
            EXPECT_EQ(below.NextBelow(100), expected);
        Prng next(g.seed);
        for (uint64_t expected : g.below100)
            EXPECT_EQ(next.Next(100), static_cast<int32_t>(expected));
    }
    Prng doubles(7);
    EXPECT_DOUBLE_EQ(doubles.NextDouble(), 0.7005764821796896);
    EXPECT_DOUBLE_EQ(doubles.NextDouble(), 0.2787512294737843);
    EXPECT_DOUBLE_EQ(doubles.NextDouble(), 0.8396274618764198);
    Prng range(123);
    for (int32_t expected : {2, 3, 2, -5, -1})
        EXPECT_EQ(range.Next(-5, 5), expected);
}

TEST(Prng, ReseedRestartsTheSequence) {
    Prng a(99);
    const uint64_t first = a.NextUInt64();
    // With two draws taken, a Reseed that left the state alone would give the third value of the
    // sequence instead of the first.
    a.NextUInt64();
    a.Reseed(99);
    EXPECT_EQ(a.NextUInt64(), first);
    Prng b(100);
    EXPECT_NE(b.NextUInt64(), first);
}

TEST(Prng, DrawsStayInTheirRanges) {
    Prng r(5);
    std::set<int64_t> seenBetween;
    bool sawLow = false;
    bool sawHigh = false;
    for (int i = 0; i < 20000; ++i) {
        const int32_t small = r.Next(7);
        ASSERT_GE(small, 0);
        ASSERT_LT(small, 7);
        const int32_t ranged = r.Next(-3, 4);
        ASSERT_GE(ranged, -3);
        ASSERT_LT(ranged, 4);
        // The width of this range, 2^64 - 1, does not fit a signed 64-bit number. The low end
        // needs no check, since no int64_t lies below it.
        const int64_t wide = r.NextInt64(std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max());
        ASSERT_LT(wide, std::numeric_limits<int64_t>::max());
        const int64_t ticks = r.NextInt64(0, 864000000000);
        ASSERT_GE(ticks, 0);
        ASSERT_LT(ticks, 864000000000);
        const int64_t inclusive = r.Between(1, 3);
        seenBetween.insert(inclusive);
        // Counting both ends, this range holds 2^64 values, a count that wraps to 0 in 64 bits.
        // Taken for an empty range it would give the minimum each time, and sawHigh would stay
        // false.
        const int64_t full = r.Between(std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max());
        sawLow = sawLow || full < 0;
        sawHigh = sawHigh || full > 0;
        const double d = r.NextDouble();
        ASSERT_GE(d, 0.0);
        ASSERT_LT(d, 1.0);
    }
    EXPECT_EQ(seenBetween, (std::set<int64_t>{1, 2, 3}));
    EXPECT_TRUE(sawLow && sawHigh);
}

TEST(Prng, NextBelowIsEvenOverItsRange) {
    // A power of two plus one is where a plain modulo would be most uneven.
    Prng r(11);
    constexpr int buckets = 5;
    std::array<int, buckets> counts{};
    constexpr int draws = 50000;
    for (int i = 0; i < draws; ++i)
        ++counts[static_cast<size_t>(r.NextBelow(buckets))];
    for (int c : counts) {
        // 50000 draws over 5 buckets average 10000 each, so a count must lie strictly between 9000
        // and 11000. The fixed seed makes the counts repeatable.
        EXPECT_GT(c, draws / buckets * 9 / 10);
        EXPECT_LT(c, draws / buckets * 11 / 10);
    }
    // n = 2^63 + 1 leaves almost half the raw values out; results stay below n.
    const uint64_t n = (uint64_t{1} << 63) + 1;
    for (int i = 0; i < 1000; ++i)
        ASSERT_LT(r.NextBelow(n), n);
}

TEST(Prng, EmptyRangesGiveTheLowEnd) {
    Prng r(3);
    EXPECT_EQ(r.Next(0), 0);
    EXPECT_EQ(r.Next(-4), 0);
    EXPECT_EQ(r.Next(5, 5), 5);
    EXPECT_EQ(r.Next(5, 2), 5);
    EXPECT_EQ(r.NextInt64(9, 9), 9);
    // Between includes its high end, so 4 to 3 is empty while 8 to 8 holds one value.
    EXPECT_EQ(r.Between(4, 3), 4);
    EXPECT_EQ(r.NextBelow(0), 0u);
    EXPECT_EQ(r.Between(8, 8), 8);
}

}  // namespace

namespace {

using Vantrel::Platform::Bound;

TEST(PrngBound, RemainderIsTheRemainderForEveryBound) {
    Prng r(5);
    std::vector<uint64_t> bounds{1,
                                 2,
                                 3,
                                 7,
                                 10,
                                 26,
                                 36,
                                 63,
                                 100,
                                 1000,
                                 4096,
                                 65535,
                                 4294967295ULL,
                                 4294967297ULL,
                                 (uint64_t{1} << 63) - 1,
                                 uint64_t{1} << 63,
                                 (uint64_t{1} << 63) + 1,
                                 std::numeric_limits<uint64_t>::max() - 1,
                                 std::numeric_limits<uint64_t>::max()};
    // Shifting by 0 to 63 bits gives bounds of many sizes, where unshifted draws would nearly all
    // be huge. It can also yield 0, which the loop below skips because x % 0 is undefined.
    for (int i = 0; i < 200; ++i)
        bounds.push_back(r.NextUInt64() >> (r.NextUInt64() % 64));
    const uint64_t edges[] = {0,
                              1,
                              2,
                              std::numeric_limits<uint64_t>::max(),
                              std::numeric_limits<uint64_t>::max() - 1,
                              uint64_t{1} << 63,
                              (uint64_t{1} << 32) - 1};
    for (const uint64_t n : bounds) {
        if (n == 0)
            continue;
        SCOPED_TRACE(n);
        const Bound bound(n);
        for (const uint64_t x : edges)
            ASSERT_EQ(bound.Remainder(x), x % n) << x;
        // A quotient that is off by one shows next to multiples of n. For n = 10 these are 9, 10,
        // 11, 19, 20 and 18446744073709551610, the largest multiple that fits. For large n some of
        // them wrap, which is defined for uint64_t and still gives valid inputs.
        for (const uint64_t x : {n - 1, n, n + 1, 2 * n - 1, 2 * n, n * (std::numeric_limits<uint64_t>::max() / n)})
            ASSERT_EQ(bound.Remainder(x), x % n) << x;
        for (int i = 0; i < 2000; ++i) {
            const uint64_t x = r.NextUInt64();
            ASSERT_EQ(bound.Remainder(x), x % n) << x;
        }
    }
}

TEST(PrngBound, DrawsBelowABoundAreTheDrawsBelowItsNumber) {
    for (const uint64_t n : {uint64_t{0}, uint64_t{1}, uint64_t{5}, uint64_t{3000}, (uint64_t{1} << 63) + 1}) {
        // Both generators run in step from one seed. If the two overloads rejected different raw
        // values, they would use up different numbers of draws and the sequences would part.
        Prng plain(99), bounded(99);
        const Bound bound(n);
        for (int i = 0; i < 1000; ++i)
            ASSERT_EQ(bounded.NextBelow(bound), plain.NextBelow(n)) << n;
    }
}

}  // namespace
