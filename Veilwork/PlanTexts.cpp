#include "Veilwork/PlanTexts.h"

#include "Fernlot/Generators.h"
#include "Platform/Types/InvariantText.h"

#include <array>
#include <vector>

namespace Vantrel::Veilwork::PlanTexts {

namespace {

constexpr int RuleCount = 8;

bool InRange(ScrambleRule rule) { return int(rule) >= 0 && int(rule) < RuleCount; }

// One text per rule, made by `make` once.
template <class Make>
std::array<QString, RuleCount> PerRule(Make make) {
    std::array<QString, RuleCount> texts;
    for (int i = 0; i < RuleCount; ++i)
        texts[size_t(i)] = make(DisplayWord(ScrambleRule(i)));
    return texts;
}

// One text per catalogue entry, made by `make` from its label once; a key the
// catalogue lacks is made from the key itself each time.
template <class Make>
QString PerGenerator(QStringView key, const std::vector<QString>& texts, Make make) {
    const auto& catalogue = Fernlot::Generators::All();
    if (const Fernlot::GeneratorInfo* info = Fernlot::Generators::ByKey().Find(key))
        return texts[size_t(info - catalogue.data())];
    return make(key.toString());
}

template <class Make>
std::vector<QString> ForCatalogue(Make make) {
    std::vector<QString> texts;
    for (const Fernlot::GeneratorInfo& info : Fernlot::Generators::All())
        texts.push_back(make(info.Label));
    return texts;
}

QString MakeChosenFake(const QString& label) {
    return QStringLiteral("A fake ") + Platform::InvariantText::ToLower(label) + QStringLiteral(", as you chose");
}

QString MakeAutomaticFake(const QString& label) {
    return label + QStringLiteral(", from the column's name: a fake one");
}

}  // namespace

constexpr size_t LockCount = size_t(Lock::ColumnSet) + 1;

const QString& LockReason(Lock lock) {
    static const std::array<QString, LockCount> reasons{
        QStringLiteral("computed by SQL Server"),
        QStringLiteral("set by SQL Server on every write"),
        QStringLiteral("a rowversion, set by SQL Server"),
        QStringLiteral("an identity column"),
        QStringLiteral("part of a key"),
        QStringLiteral("Always Encrypted"),
        QStringLiteral("an xml column of a table with sparse columns, which may be their column set"),
    };
    return reasons[size_t(lock)];
}

const QString& KeptLocked(Lock lock) {
    static const std::array<QString, LockCount> texts = [] {
        std::array<QString, LockCount> made;
        for (size_t i = 0; i < made.size(); ++i)
            made[i] = QStringLiteral("Kept: ") + LockReason(Lock(i));
        return made;
    }();
    return texts[size_t(lock)];
}

QString AsChosen(ScrambleRule rule) {
    static const auto texts = PerRule([](const QString& word) { return word + QStringLiteral(", as you chose"); });
    return InRange(rule) ? texts[size_t(rule)] : DisplayWord(rule) + QStringLiteral(", as you chose");
}

QString KeptAsChosen() { return QStringLiteral("Kept, as you chose"); }

QString KeptUnusable() { return QStringLiteral("Kept, as what you chose can not be used"); }

QString KeptForKey(ScrambleRule rule) {
    const auto make = [](const QString& word) {
        return QStringLiteral("Kept: ") + word + QStringLiteral(" needs a primary key, and the table has none");
    };
    static const auto texts = PerRule(make);
    return InRange(rule) ? texts[size_t(rule)] : make(DisplayWord(rule));
}

QString ChosenFake(QStringView key) {
    static const std::vector<QString> texts = ForCatalogue(MakeChosenFake);
    return PerGenerator(key, texts, MakeChosenFake);
}

QString AutomaticFake(QStringView key) {
    static const std::vector<QString> texts = ForCatalogue(MakeAutomaticFake);
    return PerGenerator(key, texts, MakeAutomaticFake);
}

}  // namespace Vantrel::Veilwork::PlanTexts
