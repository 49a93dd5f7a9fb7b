#include "Fernlot/FillSeeds.h"

#include "Platform/Types/InvariantText.h"

namespace Vantrel::Fernlot::FillSeeds {

uint32_t Add(uint32_t hash, int32_t value) {
    uint32_t bits = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) {
        hash = (hash ^ ((bits >> (8 * i)) & 0xFFu)) * Prime;
    }
    return hash;
}

int32_t Mix(int32_t seed, QStringView text) {
    uint32_t h = Add(OffsetBasis, seed);
    const QString lower = Platform::InvariantText::ToLower(text);
    for (QChar unit : lower)
        h = (h ^ unit.unicode()) * Prime;
    return static_cast<int32_t>(h & 0x7FFFFFFFu);
}

int32_t Mix(int32_t a, int32_t b, int32_t c) {
    return static_cast<int32_t>(Add(Add(Add(OffsetBasis, a), b), c) & 0x7FFFFFFFu);
}

}  // namespace Vantrel::Fernlot::FillSeeds
