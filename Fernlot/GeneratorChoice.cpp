#include "Fernlot/GeneratorChoice.h"

#include "Fernlot/RecordText.h"

namespace Vantrel::Fernlot {

QString GeneratorChoice::ToString() const {
    return QStringLiteral("GeneratorChoice { Generator = ") + Generator
           + QStringLiteral(", Rule = ") + Rule.ToString()
           + QStringLiteral(", Why = ") + Why
           + QStringLiteral(" }");
}

size_t GeneratorChoice::Hash() const {
    size_t seed = qHash(Generator);
    RecordText::HashCombine(seed, Rule.Hash());
    RecordText::HashCombine(seed, qHash(Why));
    return seed;
}

}  // namespace Vantrel::Fernlot
