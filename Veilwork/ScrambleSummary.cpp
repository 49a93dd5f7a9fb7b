#include "Veilwork/ScrambleSummary.h"

namespace Vantrel::Veilwork {

int64_t ScrambleSummary::Rows() const {
    int64_t rows = 0;
    for (const ScrambledTable& table : Tables)
        rows += table.Rows;
    return rows;
}

}  // namespace Vantrel::Veilwork
