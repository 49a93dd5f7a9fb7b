/*
 * Backs the boxes for a scramble's run settings and copies them into the options on request. A
 * typed setter compares its input, in stored form, with the field and returns when they are equal;
 * otherwise it stores the value and emits the setting's own signal, then Edited, so a listener to
 * Edited can call WriteTo and get the new value. The constructor fills the fields directly and so
 * reports nothing. Setters taking a QVariant or an index pass through the typed ones inside Guard.
 */
#include "app/Workspace/RunSettingsViewModel.h"

#include "Core/Diagnostics/Failures.h"
#include "Desktop/ViewModels/WholeNumber.h"
#include "Veilwork/ScrambleOptions.h"

#include <algorithm>
#include <limits>

namespace Vantrel::App::Workspace {

using Core::Diagnostics::Failures::Guard;
using Platform::Decimal;
using Veilwork::ScrambleOptions;
namespace WholeNumber = Desktop::ViewModels::WholeNumber;

RunSettingsViewModel::RunSettingsViewModel(const ScrambleOptions& stored, QObject* parent)
        : ViewModelBase(parent),
          locales_(LocaleChoice::All()),
          seed_(stored.Seed),
          batchSize_(stored.BatchSize),
          fireTriggers_(stored.FireTriggers) {
    const auto known = std::find_if(locales_.begin(), locales_.end(),
                                    [&stored](const LocaleChoice& choice) { return choice.Key == stored.Locale; });
    // A stored locale missing from the list is added with its key as its label, so the box can
    // show it and WriteTo gives back the same key.
    if (known == locales_.end())
        locales_.push_back({stored.Locale, stored.Locale});
    // Searched again because push_back may have invalidated known; after the append a match always
    // exists, so the result can be dereferenced.
    selectedLocale_ = *std::find_if(locales_.begin(), locales_.end(),
                                    [&stored](const LocaleChoice& choice) { return choice.Key == stored.Locale; });
}

void RunSettingsViewModel::SetSeed(const std::optional<Decimal>& value) {
    const std::optional<int32_t> seed = WholeNumber::Whole(value);
    // Compared after rounding: with 2 stored, an input of 2.5 goes to the even 2 and nothing is
    // announced.
    if (seed == seed_)
        return;
    seed_ = seed;
    emit SeedChanged();
    emit Edited();
}

QVariant RunSettingsViewModel::SeedValue() const { return WholeNumber::ToVariant(seed_); }

void RunSettingsViewModel::SetSeedValue(const QVariant& value) {
    Guard([&] { SetSeed(WholeNumber::FromVariant(value)); });
}

QStringList RunSettingsViewModel::LocaleLabels() const {
    QStringList labels;
    for (const LocaleChoice& choice : locales_)
        labels.append(choice.Label);
    return labels;
}

void RunSettingsViewModel::SetSelectedLocale(const std::optional<LocaleChoice>& choice) {
    if (!choice || choice == selectedLocale_)
        return;
    selectedLocale_ = choice;
    emit SelectedLocaleChanged();
    emit Edited();
}

int RunSettingsViewModel::SelectedLocaleIndex() const {
    for (size_t i = 0; i < locales_.size(); ++i)
        if (selectedLocale_ == locales_[i])
            return int(i);
    return -1;
}

void RunSettingsViewModel::SetSelectedLocaleIndex(int index) {
    if (index >= 0 && index < int(locales_.size()))
        Guard([&] { SetSelectedLocale(locales_[size_t(index)]); });
}

void RunSettingsViewModel::SetBatchSize(const std::optional<Decimal>& value) {
    // Coerced here, so the box shows what is stored and nothing is written twice.
    static const Decimal max(std::numeric_limits<int32_t>::max());
    // The lower bound is tested before rounding, so 0.9 gives the default rather than 1, while 1.5
    // becomes 2. Min comes before ToInt32 so that 3000000000 is cut to the type's maximum before
    // it is converted.
    const int32_t size = !value || *value < Decimal::One
                             ? ScrambleOptions().BatchSize
                             : Decimal::Min(WholeNumber::RoundHalfEven(*value), max).ToInt32();
    if (size == batchSize_)
        return;
    batchSize_ = size;
    emit BatchSizeChanged();
    emit Edited();
}

void RunSettingsViewModel::SetBatchSizeValue(const QVariant& value) {
    Guard([&] { SetBatchSize(WholeNumber::FromVariant(value)); });
}

void RunSettingsViewModel::SetFireTriggers(bool fire) {
    if (fire == fireTriggers_)
        return;
    fireTriggers_ = fire;
    emit FireTriggersChanged();
    emit Edited();
}

void RunSettingsViewModel::WriteTo(ScrambleOptions& options) const {
    options.Seed = seed_;
    // Without a selection the options keep the locale they already had.
    if (selectedLocale_)
        options.Locale = selectedLocale_->Key;
    options.BatchSize = batchSize_;
    options.FireTriggers = fireTriggers_;
}

}  // namespace Vantrel::App::Workspace
