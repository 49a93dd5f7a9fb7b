#pragma once
// Deterministic 31-bit seeds mixed from integers and texts with the FNV-1a
// 32-bit hash: the same inputs give the same seed on every machine and in
// every run.

#include <QString>
#include <QStringView>

#include <cstdint>

namespace Vantrel::Fernlot::FillSeeds {

inline constexpr uint32_t OffsetBasis = 0x811C9DC5u;
inline constexpr uint32_t Prime = 16777619u;

// One FNV-1a step over the four bytes of `value`, lowest byte first.
uint32_t Add(uint32_t hash, int32_t value);

// The seed mixed with a text lower-cased with invariant rules (one step per
// UTF-16 unit); a non-negative 31-bit result.
int32_t Mix(int32_t seed, QStringView text);
inline int32_t Mix(int32_t seed, const QString& text) { return Mix(seed, QStringView(text)); }

// Three integers mixed; a non-negative 31-bit result.
int32_t Mix(int32_t a, int32_t b, int32_t c);

}  // namespace Vantrel::Fernlot::FillSeeds
