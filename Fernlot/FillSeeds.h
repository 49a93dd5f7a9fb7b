#pragma once
// Deterministic 31-bit seeds mixed from integers and texts with the FNV-1a
// 32-bit hash: the same inputs give the same seed on every machine and in
// every run.

#include "Platform/Types/InvariantText.h"

#include <QChar>
#include <QString>
#include <QStringView>

#include <cstdint>

namespace Vantrel::Fernlot::FillSeeds {

inline constexpr uint32_t OffsetBasis = 0x811C9DC5u;
inline constexpr uint32_t Prime = 16777619u;

// One FNV-1a step over the four bytes of `value`, lowest byte first.
constexpr uint32_t Add(uint32_t hash, int32_t value) {
    const auto bits = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        hash = (hash ^ ((bits >> (8 * i)) & 0xFFu)) * Prime;
    return hash;
}

// The steps of Mix(seed, text) taken one at a time, so that a text can be
// mixed in as it is read, without building it: the seed first, then each
// UTF-16 unit of the text lower-cased with invariant rules.
class Mixer {
public:
    explicit Mixer(int32_t seed) : hash_(Add(OffsetBasis, seed)) {}

    // One unit as it is (already lower-cased).
    void Unit(char16_t unit) { hash_ = (hash_ ^ unit) * Prime; }
    // One unit of a text being lower-cased: a surrogate pair is lower-cased as
    // one code point, so a high surrogate waits for the unit after it.
    void Lower(char16_t unit) {
        if (pending_) {
            const char16_t high = pending_;
            pending_ = 0;
            if (QChar::isLowSurrogate(unit)) {
                const char32_t lower = Platform::InvariantText::LowerOf(QChar::surrogateToUcs4(high, unit));
                Unit(QChar::highSurrogate(lower));
                Unit(QChar::lowSurrogate(lower));
                return;
            }
            Unit(char16_t(Platform::InvariantText::LowerOf(high)));
        }
        if (QChar::isHighSurrogate(unit))
            pending_ = unit;
        else
            Unit(char16_t(Platform::InvariantText::LowerOf(unit)));
    }
    // A text lower-cased, unit by unit.
    void Lower(QStringView text) {
        for (const QChar c : text)
            Lower(c.unicode());
    }
    // The ASCII units (below 0x80) from `units` on, lower-cased, in one tight
    // loop: the common case. Returns where they end (at `end` or at the
    // first other unit).
    const char16_t* LowerAscii(const char16_t* units, const char16_t* end) {
        if (units == end || *units >= 0x80)
            return units;
        if (pending_) {
            Unit(char16_t(Platform::InvariantText::LowerOf(pending_)));
            pending_ = 0;
        }
        uint32_t hash = hash_;
        for (; units != end && *units < 0x80; ++units) {
            const char16_t c = *units;
            hash = (hash ^ (c >= u'A' && c <= u'Z' ? c + (u'a' - u'A') : c)) * Prime;
        }
        hash_ = hash;
        return units;
    }
    // The seed: a non-negative 31-bit number.
    int32_t Result() {
        if (pending_) {
            Unit(char16_t(Platform::InvariantText::LowerOf(pending_)));
            pending_ = 0;
        }
        return static_cast<int32_t>(hash_ & 0x7FFFFFFFu);
    }

private:
    uint32_t hash_;
    char16_t pending_ = 0;  // a high surrogate not yet mixed in
};

// The seed mixed with a text lower-cased with invariant rules (one step per
// UTF-16 unit); a non-negative 31-bit result.
int32_t Mix(int32_t seed, QStringView text);
inline int32_t Mix(int32_t seed, const QString& text) { return Mix(seed, QStringView(text)); }

// Three integers mixed; a non-negative 31-bit result.
int32_t Mix(int32_t a, int32_t b, int32_t c);

}  // namespace Vantrel::Fernlot::FillSeeds
