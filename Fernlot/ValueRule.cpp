#include "Fernlot/ValueRule.h"

namespace Vantrel::Fernlot {

const Platform::SharedList<QString>& ValueRule::EmptyValues() {
    static const Platform::SharedList<QString> empty;
    return empty;
}

}  // namespace Vantrel::Fernlot
