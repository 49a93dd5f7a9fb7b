#include "Veilwork/ScrambleOptions.h"

namespace Vantrel::Veilwork {

template class NameMap<ColumnScramble>;
template class NameMap<std::optional<TableScramble>>;

}  // namespace Vantrel::Veilwork
