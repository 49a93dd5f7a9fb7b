#pragma once
// The column rows of the selected ticked table: one row per planned column,
// with the rule chosen for it and the one input that rule takes, and the
// entries of its two drop-down lists.
//
// A row reports each edit of the user's at once through the callback it was
// made with; while it fills or refreshes itself (Loading) it reports
// nothing. Apply() refreshes a row from a new plan of the same column and
// leaves the user's inputs alone, so that a row keeps its state across plans.
//
// The entries of the rule and generator lists other than the automatic one
// never change, and are shared by every row (a table of a thousand columns
// makes a thousand rows, not fifty thousand list entries); each row has an
// automatic entry of its own, whose label tells what the plan does.

#include "Desktop/ViewModels/ViewModelBase.h"
#include "Platform/Types/Decimal.h"
#include "Platform/Types/SharedList.h"
#include "Veilwork/ScrambleOptions.h"
#include "Veilwork/ScramblePlan.h"
#include "Veilwork/ScrambleRule.h"

#include <qqmlintegration.h>
#include <QList>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace Vantrel::App::Workspace {

// One entry of a column row's rule list.
class RuleChoiceViewModel : public Desktop::ViewModels::ViewModelBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Column rows make their rule entries.")
    Q_PROPERTY(QString label READ Label NOTIFY LabelChanged)
    Q_PROPERTY(bool isAutomatic READ IsAutomatic CONSTANT)

public:
    // `rule` none: the automatic entry.
    RuleChoiceViewModel(std::optional<Veilwork::ScrambleRule> rule, QString label, QObject* parent = nullptr);

    const std::optional<Veilwork::ScrambleRule>& Rule() const { return rule_; }
    bool IsAutomatic() const { return !rule_; }
    const QString& Label() const { return label_; }
    void SetLabel(QString label) { Set(label_, std::move(label), &RuleChoiceViewModel::LabelChanged); }

    // The label of a rule's entry: the planner's word, but "Set to NULL" and
    // "One value" for Null and Fixed.
    static QString Name(Veilwork::ScrambleRule rule);
    // The one entry of `rule` that every row lists.
    static RuleChoiceViewModel* Shared(Veilwork::ScrambleRule rule);

signals:
    void LabelChanged();

private:
    std::optional<Veilwork::ScrambleRule> rule_;
    QString label_;
};

// One entry of a column row's generator list.
class GeneratorChoiceViewModel : public Desktop::ViewModels::ViewModelBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Column rows make their generator entries.")
    Q_PROPERTY(QString label READ Label NOTIFY LabelChanged)
    Q_PROPERTY(QString group READ Group CONSTANT)

public:
    // `key` none: the automatic entry.
    GeneratorChoiceViewModel(std::optional<QString> key, QString group, QString label, QObject* parent = nullptr);

    const std::optional<QString>& Key() const { return key_; }
    const QString& Group() const { return group_; }
    const QString& Label() const { return label_; }
    void SetLabel(QString label) { Set(label_, std::move(label), &GeneratorChoiceViewModel::LabelChanged); }

    // The entries of every fakeable generator, in catalogue order.
    static const std::vector<GeneratorChoiceViewModel*>& Shared();

signals:
    void LabelChanged();

private:
    std::optional<QString> key_;
    QString group_;
    QString label_;
};

class ScrambleColumnViewModel : public Desktop::ViewModels::ViewModelBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The workspace makes its column rows.")
    Q_PROPERTY(QString name READ Name CONSTANT)
    Q_PROPERTY(QString typeText READ TypeText CONSTANT)
    Q_PROPERTY(bool canChoose READ CanChoose CONSTANT)
    Q_PROPERTY(QString fixedText READ FixedText CONSTANT)
    Q_PROPERTY(QList<QObject*> ruleChoices READ RuleChoiceObjects CONSTANT)
    Q_PROPERTY(QList<QObject*> generatorChoices READ GeneratorChoiceObjects CONSTANT)
    Q_PROPERTY(int selectedRuleIndex READ SelectedRuleIndex WRITE SetSelectedRuleIndex NOTIFY SelectedRuleChanged)
    Q_PROPERTY(int selectedGeneratorIndex READ SelectedGeneratorIndex WRITE SetSelectedGeneratorIndex NOTIFY
                   SelectedGeneratorChanged)
    Q_PROPERTY(QString value READ Value WRITE SetValue NOTIFY ValueChanged)
    Q_PROPERTY(QVariant keep READ KeepValue WRITE SetKeepValue NOTIFY AmountChanged)
    Q_PROPERTY(QVariant percent READ PercentValue WRITE SetPercentValue NOTIFY AmountChanged)
    Q_PROPERTY(QVariant days READ DaysValue WRITE SetDaysValue NOTIFY AmountChanged)
    Q_PROPERTY(QString automaticSetting READ AutomaticSetting NOTIFY PlanChanged)
    Q_PROPERTY(QString why READ Why NOTIFY PlanChanged)
    Q_PROPERTY(bool isChosen READ IsChosen NOTIFY IsChosenChanged)
    Q_PROPERTY(bool showsGenerator READ ShowsGenerator NOTIFY SelectedRuleChanged)
    Q_PROPERTY(bool showsValue READ ShowsValue NOTIFY SelectedRuleChanged)
    Q_PROPERTY(bool showsKeep READ ShowsKeep NOTIFY SelectedRuleChanged)
    Q_PROPERTY(bool showsPercent READ ShowsPercent NOTIFY SelectedRuleChanged)
    Q_PROPERTY(bool showsDays READ ShowsDays NOTIFY SelectedRuleChanged)
    Q_PROPERTY(bool showsAutomatic READ ShowsAutomatic NOTIFY SelectedRuleChanged)

public:
    using Callback = std::function<void(ScrambleColumnViewModel& row)>;

    // The column's plan, the rules the planner offers for it, the user's
    // stored choice (or none) and the callback told of each edit.
    ScrambleColumnViewModel(const Veilwork::ColumnPlan& plan, const Platform::SharedList<Veilwork::ScrambleRule>& rules,
                            const std::optional<Veilwork::ColumnScramble>& setting, Callback columnChanged,
                            QObject* parent = nullptr);

    const QString& Name() const { return name_; }
    const QString& TypeText() const { return typeText_; }
    bool CanChoose() const { return canChoose_; }
    static QString FixedText() { return QStringLiteral("Kept"); }

    // The automatic entry first, then the rules offered.
    const std::vector<RuleChoiceViewModel*>& RuleChoices() const { return ruleChoices_; }
    // The automatic entry first, then the fakeable generators that fit the
    // column's type (listed on first use).
    const std::vector<GeneratorChoiceViewModel*>& GeneratorChoices() const;
    QList<QObject*> RuleChoiceObjects() const;
    QList<QObject*> GeneratorChoiceObjects() const;

    RuleChoiceViewModel* SelectedRule() const { return selectedRule_; }
    // Another entry starts from empty inputs and is reported.
    void SetSelectedRule(RuleChoiceViewModel* choice);
    GeneratorChoiceViewModel* SelectedGenerator() const { return selectedGenerator_; }
    void SetSelectedGenerator(GeneratorChoiceViewModel* choice);
    int SelectedRuleIndex() const;
    void SetSelectedRuleIndex(int index);
    int SelectedGeneratorIndex() const;
    void SetSelectedGeneratorIndex(int index);

    // The value typed for One value, as typed; empty when none.
    const QString& Value() const { return value_; }
    void SetValue(const QString& value);
    // The amounts of Mask, Noise and DateShift, kept as whole numbers
    // (Whole of what is written).
    const std::optional<int32_t>& Keep() const { return keep_; }
    const std::optional<int32_t>& Percent() const { return percent_; }
    const std::optional<int32_t>& Days() const { return days_; }
    void SetKeep(const std::optional<Platform::Decimal>& value) { SetAmount(keep_, value); }
    void SetPercent(const std::optional<Platform::Decimal>& value) { SetAmount(percent_, value); }
    void SetDays(const std::optional<Platform::Decimal>& value) { SetAmount(days_, value); }
    QVariant KeepValue() const;
    QVariant PercentValue() const;
    QVariant DaysValue() const;
    void SetKeepValue(const QVariant& value);
    void SetPercentValue(const QVariant& value);
    void SetDaysValue(const QVariant& value);

    const QString& AutomaticSetting() const { return automaticSetting_; }
    const QString& Why() const { return why_; }
    bool IsChosen() const { return isChosen_; }

    bool ShowsGenerator() const { return Shows(Veilwork::ScrambleRule::Fake); }
    bool ShowsValue() const { return Shows(Veilwork::ScrambleRule::Fixed); }
    bool ShowsKeep() const { return Shows(Veilwork::ScrambleRule::Mask); }
    bool ShowsPercent() const { return Shows(Veilwork::ScrambleRule::Noise); }
    bool ShowsDays() const { return Shows(Veilwork::ScrambleRule::DateShift); }
    bool ShowsAutomatic() const;

    // The user's choice; none while the automatic entry is selected.
    std::optional<Veilwork::ColumnScramble> Settings() const;
    // Refreshes the plan's words from a new plan of the same column; the
    // user's inputs stay.
    void Apply(const Veilwork::ColumnPlan& plan);
    // Fills the user's inputs from a stored choice (or none).
    void Load(const std::optional<Veilwork::ColumnScramble>& setting);

    // Words for what a plan does with its column (empty for Keep, Shuffle and Null).
    static QString SettingText(const Veilwork::ColumnPlan& plan);
    // None for none; else rounded half to even and clamped to 32 bits.
    static std::optional<int32_t> Whole(const std::optional<Platform::Decimal>& value);

signals:
    void SelectedRuleChanged();
    void SelectedGeneratorChanged();
    void ValueChanged();
    void AmountChanged();
    void PlanChanged();
    void IsChosenChanged();

private:
    bool Shows(Veilwork::ScrambleRule rule) const;
    void SetAmount(std::optional<int32_t>& field, const std::optional<Platform::Decimal>& value);
    void ClearInputs();
    void Changed();
    void UpdateAutomaticLabels();

    Callback columnChanged_;
    QString name_;
    QString typeText_;
    bool canChoose_;
    Fernlot::FillType type_;
    // The plan's rule and generator, for the automatic entries' labels.
    Veilwork::ScrambleRule plannedRule_ = Veilwork::ScrambleRule::Keep;
    std::optional<QString> plannedGenerator_;
    std::vector<RuleChoiceViewModel*> ruleChoices_;
    mutable std::vector<GeneratorChoiceViewModel*> generatorChoices_;
    RuleChoiceViewModel* selectedRule_ = nullptr;
    GeneratorChoiceViewModel* selectedGenerator_ = nullptr;
    QString value_;
    std::optional<int32_t> keep_;
    std::optional<int32_t> percent_;
    std::optional<int32_t> days_;
    QString automaticSetting_;
    QString why_;
    bool isChosen_ = false;
    bool loading_ = false;
};

}  // namespace Vantrel::App::Workspace
