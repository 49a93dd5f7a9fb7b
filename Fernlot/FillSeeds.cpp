/*
 * Runs the header's hash steps over a whole text or over three integers.
 */
#include "Fernlot/FillSeeds.h"

namespace Vantrel::Fernlot::FillSeeds {

int32_t Mix(int32_t seed, QStringView text) {
    Mixer mixer(seed);
    mixer.Lower(text);
    return mixer.Result();
}

int32_t Mix(int32_t a, int32_t b, int32_t c) {
    // Order matters: a, b and c are hashed as one byte sequence.
    return static_cast<int32_t>(Add(Add(Add(OffsetBasis, a), b), c) & 0x7FFFFFFFu);
}

}  // namespace Vantrel::Fernlot::FillSeeds
