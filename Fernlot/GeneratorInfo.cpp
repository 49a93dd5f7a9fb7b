/*
 * Maps each named output kind to fixed text in a switch without a default case, so unnamed values
 * drop out below it.
 */
#include "Fernlot/GeneratorInfo.h"

namespace Vantrel::Fernlot {

QString ToString(GeneratorOutput output) {
    switch (output) {
    case GeneratorOutput::Text: return QStringLiteral("Text");
    case GeneratorOutput::Integer: return QStringLiteral("Integer");
    case GeneratorOutput::Decimal: return QStringLiteral("Decimal");
    case GeneratorOutput::Boolean: return QStringLiteral("Boolean");
    case GeneratorOutput::Date: return QStringLiteral("Date");
    case GeneratorOutput::Time: return QStringLiteral("Time");
    case GeneratorOutput::Guid: return QStringLiteral("Guid");
    case GeneratorOutput::Bytes: return QStringLiteral("Bytes");
    case GeneratorOutput::Any: return QStringLiteral("Any");
    }
    // Reached only by a number cast to the type that matches no enumerator: 9 gives "9".
    return QString::number(int(output));
}

}  // namespace Vantrel::Fernlot
