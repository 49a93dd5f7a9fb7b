#include "Fernlot/ValueRule.h"

#include "Fernlot/RecordText.h"

#include <QStringList>

namespace Vantrel::Fernlot {

namespace {

size_t HashOf(const std::optional<Platform::Decimal>& value) {
    return value ? value->Hash() + 1 : 0;
}

size_t HashOf(const std::optional<Platform::DateTime>& value) {
    return value ? std::hash<int64_t>()(value->Ticks()) + 1 : 0;
}

}  // namespace

const Platform::SharedList<QString>& ValueRule::EmptyValues() {
    static const Platform::SharedList<QString> empty;
    return empty;
}

QString ValueRule::ToString() const {
    QStringList values;
    for (const QString& value : Values)
        values.append(value);
    using RecordText::Of;
    return QStringLiteral("ValueRule { Min = ") + Of(Min)
           + QStringLiteral(", Max = ") + Of(Max)
           + QStringLiteral(", From = ") + Of(From)
           + QStringLiteral(", To = ") + Of(To)
           + QStringLiteral(", Values = [") + values.join(QStringLiteral(", ")) + u']'
           + QStringLiteral(", Pattern = ") + Pattern
           + QStringLiteral(", NullPercent = ") + Of(NullPercent)
           + QStringLiteral(", Unique = ") + Of(Unique)
           + QStringLiteral(", Query = ") + Query
           + QStringLiteral(", File = ") + File
           + QStringLiteral(", FileColumn = ") + FileColumn
           + QStringLiteral(" }");
}

size_t ValueRule::Hash() const {
    size_t seed = 0;
    using RecordText::HashCombine;
    HashCombine(seed, HashOf(Min));
    HashCombine(seed, HashOf(Max));
    HashCombine(seed, HashOf(From));
    HashCombine(seed, HashOf(To));
    // Lists compare by identity, so they hash by the address of their items.
    HashCombine(seed, std::hash<const void*>()(static_cast<const void*>(&Values.Items())));
    HashCombine(seed, qHash(Pattern));
    HashCombine(seed, std::hash<int32_t>()(NullPercent));
    HashCombine(seed, Unique ? 1u : 0u);
    HashCombine(seed, qHash(Query));
    HashCombine(seed, qHash(File));
    HashCombine(seed, qHash(FileColumn));
    return seed;
}

}  // namespace Vantrel::Fernlot
