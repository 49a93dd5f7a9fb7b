/*
 * Holds the state of one column's row: the rule chosen for it, that rule's input, and the words
 * for what the plan does. A user's edit enters through a setter, which stores it, emits its signal
 * and ends in Changed, where the callback is told; the receiver can then read the choice with
 * Settings. Load and Apply bring in a stored choice and a new plan through the same fields, with
 * loading_ set so that Changed stays silent. The first entry of both lists is the row's own
 * automatic one, and code here relies on it being at the front; the other entries are shared and
 * must not be relabelled by a row.
 */
#include "app/Workspace/ScrambleColumnViewModel.h"

#include "Desktop/ViewModels/WholeNumber.h"
#include "Fernlot/FillValues.h"
#include "Fernlot/Generators.h"
#include "Veilwork/ScramblePlanner.h"
#include "Veilwork/ScrambleValues.h"

#include <QCoreApplication>
#include <QLocale>
#include <QScopedValueRollback>

#include <algorithm>
#include <array>

namespace Vantrel::App::Workspace {

namespace WholeNumber = Desktop::ViewModels::WholeNumber;
using Veilwork::ColumnPlan;
using Veilwork::ColumnScramble;
using Veilwork::ScrambleRule;

namespace {

const QString Automatic = QStringLiteral("Automatic");

// The catalogue's label of a generator key; the key itself when it has none.
QString GeneratorLabel(const QString& key) {
    const Fernlot::GeneratorInfo* info = Fernlot::Generators::ByKey().Find(key);
    return info ? info->Label : key;
}

// Digits without group separators, with the culture's minus sign.
QString Plain(int32_t value) {
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return locale.toString(value);
}

// Objects the process keeps for its whole life, owned by the application
// (or by nothing in a program without one).
template <class T>
T* Kept(T* object) {
    // The shared lists hold plain pointers and the application deletes its children, so no row may
    // use these entries once the application object is gone. Qt also requires parent and child to
    // live in the same thread, so the first use belongs on the application's thread.
    if (QCoreApplication::instance())
        object->setParent(QCoreApplication::instance());
    return object;
}

}  // namespace

// ---- RuleChoiceViewModel

RuleChoiceViewModel::RuleChoiceViewModel(std::optional<ScrambleRule> rule, QString label, QObject* parent)
        : ViewModelBase(parent), rule_(rule), label_(std::move(label)) {}

QString RuleChoiceViewModel::Name(ScrambleRule rule) {
    switch (rule) {
    case ScrambleRule::Null: return QStringLiteral("Set to NULL");
    case ScrambleRule::Fixed: return QStringLiteral("One value");
    default: return Veilwork::ScramblePlanner::Rule(rule);
    }
}

RuleChoiceViewModel* RuleChoiceViewModel::Shared(ScrambleRule rule) {
    // Built once, on first use, with a rule's numeric value as its index. This needs the rules to
    // be numbered from 0 without gaps; a rule added beyond 7 needs a larger array, or the
    // assertion fails in debug builds and at() throws in others.
    static const std::array<RuleChoiceViewModel*, 8> shared = [] {
        std::array<RuleChoiceViewModel*, 8> entries{};
        for (int i = 0; i < int(entries.size()); ++i) {
            const auto each = static_cast<ScrambleRule>(i);
            entries[size_t(i)] = Kept(new RuleChoiceViewModel(each, Name(each)));
        }
        return entries;
    }();
    const auto at = static_cast<size_t>(rule);
    Q_ASSERT(at < shared.size());
    return shared.at(at);
}

// ---- GeneratorChoiceViewModel

GeneratorChoiceViewModel::GeneratorChoiceViewModel(std::optional<QString> key, QString group, QString label,
                                                   QObject* parent)
        : ViewModelBase(parent), key_(std::move(key)), group_(std::move(group)), label_(std::move(label)) {}

const std::vector<GeneratorChoiceViewModel*>& GeneratorChoiceViewModel::Shared() {
    static const std::vector<GeneratorChoiceViewModel*> shared = [] {
        std::vector<GeneratorChoiceViewModel*> entries;
        const QStringList& fakeable = Veilwork::ScrambleValues::Fakeable();
        for (const Fernlot::GeneratorInfo& info : Fernlot::Generators::All()) {
            // Filtering the catalogue, rather than walking the fakeable keys, is what keeps the
            // entries in catalogue order.
            if (fakeable.contains(info.Key))
                entries.push_back(Kept(new GeneratorChoiceViewModel(info.Key, info.Group, info.Label)));
        }
        return entries;
    }();
    return shared;
}

// ---- ScrambleColumnViewModel

ScrambleColumnViewModel::ScrambleColumnViewModel(const ColumnPlan& plan,
                                                 const Platform::SharedList<ScrambleRule>& rules,
                                                 const std::optional<ColumnScramble>& setting, Callback columnChanged,
                                                 QObject* parent)
        : ViewModelBase(parent),
          columnChanged_(std::move(columnChanged)),
          name_(plan.Name()),
          typeText_(plan.Column->Nullable ? plan.Column->Type + QStringLiteral(" null") : plan.Column->Type),
          canChoose_(!plan.Locked),
          type_(plan.Type) {
    // Room for the offered rules plus two: the automatic entry, and a stored rule that is not
    // among them.
    ruleChoices_.reserve(size_t(rules.size()) + 2);
    // Made per row and not shared, because UpdateAutomaticLabels writes this row's planned rule
    // into its label. It must exist before Load, which falls back to the front entry.
    ruleChoices_.push_back(new RuleChoiceViewModel(std::nullopt, Automatic, this));
    for (ScrambleRule rule : rules)
        ruleChoices_.push_back(RuleChoiceViewModel::Shared(rule));
    // A stored choice always has its entry, even one no longer offered.
    if (setting && std::find(rules.begin(), rules.end(), setting->Rule) == rules.end())
        ruleChoices_.push_back(RuleChoiceViewModel::Shared(setting->Rule));
    // Only the automatic entry is added now; a list of size 1 tells GeneratorChoices that the rest
    // has yet to be filled in.
    generatorChoices_.push_back(new GeneratorChoiceViewModel(std::nullopt, QString(), Automatic, this));
    // Filling the row is not an edit, so the callback must not run from the constructor. The
    // guards inside Load and Apply restore the value they found, so loading_ stays true between
    // the two calls.
    QScopedValueRollback loading(loading_, true);
    Load(setting);
    Apply(plan);
}

const std::vector<GeneratorChoiceViewModel*>& ScrambleColumnViewModel::GeneratorChoices() const {
    // Filled at first need, so rows whose generators are never looked at skip the type checks. If
    // no generator fits, the size stays 1 and the next call scans again with the same result.
    // Shared entries always have a key, so it is dereferenced unchecked.
    if (generatorChoices_.size() == 1) {
        for (GeneratorChoiceViewModel* entry : GeneratorChoiceViewModel::Shared()) {
            if (Fernlot::Generators::Fits(*entry->Key(), type_))
                generatorChoices_.push_back(entry);
        }
    }
    return generatorChoices_;
}

QList<QObject*> ScrambleColumnViewModel::RuleChoiceObjects() const {
    return QList<QObject*>(ruleChoices_.begin(), ruleChoices_.end());
}

QList<QObject*> ScrambleColumnViewModel::GeneratorChoiceObjects() const {
    const auto& choices = GeneratorChoices();
    return QList<QObject*>(choices.begin(), choices.end());
}

void ScrambleColumnViewModel::SetSelectedRule(RuleChoiceViewModel* choice) {
    if (choice == selectedRule_)
        return;
    selectedRule_ = choice;
    // A rule picked by the user drops the inputs of the previous one; during a load they are left
    // alone, since Load sets each of them itself.
    if (!loading_) {
        {
            // Silences the setters that ClearInputs calls, so a switch from Mask to Noise reaches
            // the callback once, with the inputs already empty. The inner scope must end before
            // Changed below, which would otherwise return without reporting.
            QScopedValueRollback loading(loading_, true);
            ClearInputs();
        }
        UpdateAutomaticLabels();
        emit SelectedRuleChanged();
        Changed();
        return;
    }
    UpdateAutomaticLabels();
    emit SelectedRuleChanged();
}

void ScrambleColumnViewModel::ClearInputs() {
    SetSelectedGenerator(generatorChoices_.front());
    SetValue(QString());
    // The three amounts are reset directly because they share one signal, which is then emitted
    // once for all of them.
    days_.reset();
    percent_.reset();
    keep_.reset();
    emit AmountChanged();
}

void ScrambleColumnViewModel::SetSelectedGenerator(GeneratorChoiceViewModel* choice) {
    if (choice == selectedGenerator_)
        return;
    selectedGenerator_ = choice;
    UpdateAutomaticLabels();
    emit SelectedGeneratorChanged();
    Changed();
}

int ScrambleColumnViewModel::SelectedRuleIndex() const {
    const auto at = std::find(ruleChoices_.begin(), ruleChoices_.end(), selectedRule_);
    return at == ruleChoices_.end() ? -1 : int(at - ruleChoices_.begin());
}

void ScrambleColumnViewModel::SetSelectedRuleIndex(int index) {
    if (index >= 0 && index < int(ruleChoices_.size()))
        SetSelectedRule(ruleChoices_[size_t(index)]);
}

int ScrambleColumnViewModel::SelectedGeneratorIndex() const {
    // Answers for the automatic entry without calling GeneratorChoices, so reading the index does
    // not fill the list.
    if (selectedGenerator_ == generatorChoices_.front())
        return 0;
    const auto& choices = GeneratorChoices();
    const auto at = std::find(choices.begin(), choices.end(), selectedGenerator_);
    return at == choices.end() ? -1 : int(at - choices.begin());
}

void ScrambleColumnViewModel::SetSelectedGeneratorIndex(int index) {
    const auto& choices = GeneratorChoices();
    if (index >= 0 && index < int(choices.size()))
        SetSelectedGenerator(choices[size_t(index)]);
}

void ScrambleColumnViewModel::SetValue(const QString& value) {
    if (value == value_)
        return;
    value_ = value;
    emit ValueChanged();
    Changed();
}

void ScrambleColumnViewModel::SetAmount(std::optional<int32_t>& field, const std::optional<Platform::Decimal>& value) {
    // The field is one of keep_, percent_ and days_. Comparing after rounding means that 4.5 over
    // a stored 4 changes nothing, as half goes to the even number; an empty input clears the
    // amount.
    const std::optional<int32_t> whole = Whole(value);
    if (whole == field)
        return;
    field = whole;
    emit AmountChanged();
    Changed();
}

QVariant ScrambleColumnViewModel::KeepValue() const { return WholeNumber::ToVariant(keep_); }
QVariant ScrambleColumnViewModel::PercentValue() const { return WholeNumber::ToVariant(percent_); }
QVariant ScrambleColumnViewModel::DaysValue() const { return WholeNumber::ToVariant(days_); }
void ScrambleColumnViewModel::SetKeepValue(const QVariant& value) { SetKeep(WholeNumber::FromVariant(value)); }
void ScrambleColumnViewModel::SetPercentValue(const QVariant& value) { SetPercent(WholeNumber::FromVariant(value)); }
void ScrambleColumnViewModel::SetDaysValue(const QVariant& value) { SetDays(WholeNumber::FromVariant(value)); }

bool ScrambleColumnViewModel::Shows(ScrambleRule rule) const {
    // The automatic entry's rule is an empty optional, which equals no rule, so it shows no input;
    // neither does a locked column.
    return canChoose_ && selectedRule_ && selectedRule_->Rule() == rule;
}

bool ScrambleColumnViewModel::ShowsAutomatic() const {
    return !canChoose_ || !selectedRule_ || selectedRule_->IsAutomatic();
}

std::optional<ColumnScramble> ScrambleColumnViewModel::Settings() const {
    if (!selectedRule_ || selectedRule_->IsAutomatic())
        return std::nullopt;
    ColumnScramble setting;
    setting.Rule = *selectedRule_->Rule();
    // Only the input belonging to the rule is copied, so a leftover of another rule cannot slip
    // into the stored choice. With the automatic generator selected the key is none, and so is
    // Generator; an empty text likewise leaves Value unset.
    if (setting.Rule == ScrambleRule::Fake && selectedGenerator_)
        setting.Generator = selectedGenerator_->Key();
    if (setting.Rule == ScrambleRule::Fixed && !value_.isEmpty())
        setting.Value = value_;
    if (setting.Rule == ScrambleRule::Mask)
        setting.Keep = keep_;
    if (setting.Rule == ScrambleRule::Noise)
        setting.Percent = percent_;
    if (setting.Rule == ScrambleRule::DateShift)
        setting.Days = days_;
    return setting;
}

void ScrambleColumnViewModel::Load(const std::optional<ColumnScramble>& setting) {
    // Keeps the setters below from reporting half-filled states, and keeps SetSelectedRule from
    // clearing inputs.
    QScopedValueRollback loading(loading_, true);
    RuleChoiceViewModel* rule = ruleChoices_.front();
    if (setting) {
        for (RuleChoiceViewModel* entry : ruleChoices_) {
            if (entry->Rule() == setting->Rule) {
                rule = entry;
                break;
            }
        }
    }
    SetSelectedRule(rule);
    GeneratorChoiceViewModel* generator = generatorChoices_.front();
    // The full generator list is needed only when a generator is stored. Keys match regardless of
    // case, and one that matches no entry leaves the automatic entry selected.
    if (setting && setting->Generator) {
        for (GeneratorChoiceViewModel* entry : GeneratorChoices()) {
            if (entry->Key() && entry->Key()->compare(*setting->Generator, Qt::CaseInsensitive) == 0) {
                generator = entry;
                break;
            }
        }
    }
    SetSelectedGenerator(generator);
    SetValue(setting && setting->Value ? *setting->Value : QString());
    keep_ = setting ? setting->Keep : std::nullopt;
    percent_ = setting ? setting->Percent : std::nullopt;
    days_ = setting ? setting->Days : std::nullopt;
    emit AmountChanged();
    // Updated here because Changed, which does this for edits, returns early during a load.
    if (isChosen_ != setting.has_value()) {
        isChosen_ = setting.has_value();
        emit IsChosenChanged();
    }
}

void ScrambleColumnViewModel::Apply(const ColumnPlan& plan) {
    // The signals below go out with loading_ set, so a listener that writes back into the row at
    // once does not cause a report.
    QScopedValueRollback loading(loading_, true);
    // Stored before the labels are made, since UpdateAutomaticLabels reads both fields.
    plannedRule_ = plan.Rule;
    plannedGenerator_ = plan.Generator;
    UpdateAutomaticLabels();
    QString setting = SettingText(plan);
    if (why_ != plan.Why || automaticSetting_ != setting) {
        why_ = plan.Why;
        automaticSetting_ = std::move(setting);
        emit PlanChanged();
    }
}

void ScrambleColumnViewModel::UpdateAutomaticLabels() {
    // No selection counts as automatic: in the first Load the rule is set, and the labels made,
    // before any generator is selected. With Null planned the label reads "Automatic: Set to
    // NULL"; once another rule is selected it is just "Automatic".
    const bool automaticRule = !selectedRule_ || selectedRule_->IsAutomatic();
    ruleChoices_.front()->SetLabel(automaticRule ? Automatic + QStringLiteral(": ") +
                                                       RuleChoiceViewModel::Name(plannedRule_)
                                                 : Automatic);
    const bool automaticGenerator = !selectedGenerator_ || !selectedGenerator_->Key();
    generatorChoices_.front()->SetLabel(
        automaticGenerator && plannedRule_ == ScrambleRule::Fake && plannedGenerator_
            ? Automatic + QStringLiteral(": ") + GeneratorLabel(*plannedGenerator_)
            : Automatic);
}

void ScrambleColumnViewModel::Changed() {
    if (loading_)
        return;
    // The flag is brought up to date before the callback runs. Going from automatic to Mask flips
    // it and emits the signal; a later change of the amount only calls the callback, which may be
    // empty and is therefore tested.
    const bool chosen = Settings().has_value();
    if (chosen != isChosen_) {
        isChosen_ = chosen;
        emit IsChosenChanged();
    }
    if (columnChanged_)
        columnChanged_(*this);
}

QString ScrambleColumnViewModel::SettingText(const ColumnPlan& plan) {
    switch (plan.Rule) {
    case ScrambleRule::Fake: return plan.Generator ? GeneratorLabel(*plan.Generator) : QString();
    case ScrambleRule::Mask: return QStringLiteral("keeps the last ") + Plain(plan.Keep);
    case ScrambleRule::Fixed: return Fernlot::FillValues::Display(plan.Value).value_or(QStringLiteral("NULL"));
    case ScrambleRule::Noise: return QStringLiteral("up to ") + Plain(plan.Percent) + QStringLiteral(" in a hundred");
    case ScrambleRule::DateShift:
        // Days keep the locale's group separators, so 1500 can read "up to 1,500 days", while the
        // amounts of Mask and Noise go through Plain and have none.
        return QStringLiteral("up to ") + QLocale().toString(plan.Days) + QStringLiteral(" days");
    default: return QString();
    }
}

std::optional<int32_t> ScrambleColumnViewModel::Whole(const std::optional<Platform::Decimal>& value) {
    return WholeNumber::Whole(value);
}

}  // namespace Vantrel::App::Workspace
