#include "Platform/Faker/Prng.h"

namespace Vantrel::Platform {

namespace {

uint64_t SplitMix64(uint64_t& x) {
    x += 0x9E3779B97F4A7C15ULL;
    uint64_t z = x;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

}  // namespace

void Prng::Reseed(int32_t seed) {
    uint64_t x = static_cast<uint32_t>(seed);
    for (auto& word : s_)
        word = SplitMix64(x);
    // SplitMix64 is a bijection of its counter, so four consecutive outputs are
    // never all zero; the state is therefore always valid for xoshiro256**.
}

int32_t Prng::Next(int32_t min, int32_t maxExclusive) { return static_cast<int32_t>(NextInt64(min, maxExclusive)); }

int64_t Prng::NextInt64(int64_t min, int64_t maxExclusive) {
    if (maxExclusive <= min)
        return min;
    const uint64_t span = static_cast<uint64_t>(maxExclusive) - static_cast<uint64_t>(min);
    return static_cast<int64_t>(static_cast<uint64_t>(min) + NextBelow(span));
}

int64_t Prng::Between(int64_t min, int64_t max) {
    if (max < min)
        return min;
    const uint64_t span = static_cast<uint64_t>(max) - static_cast<uint64_t>(min) + 1;  // 0 means 2^64
    const uint64_t offset = span == 0 ? NextUInt64() : NextBelow(span);
    return static_cast<int64_t>(static_cast<uint64_t>(min) + offset);
}

double Prng::NextDouble() { return static_cast<double>(NextUInt64() >> 11) * 0x1.0p-53; }

}  // namespace Vantrel::Platform
