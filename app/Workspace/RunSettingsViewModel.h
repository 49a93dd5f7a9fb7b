#pragma once
// The workspace's run settings as its boxes show them: the seed, the
// language fake values are made in, the rows read at a time, and whether the
// tables' triggers fire. They start as the saved options hold them, also
// where a box would not offer that value; what the user changes is made a
// whole number (and a batch size of at least 1) here, announced, and then
// reported as Edited for the workspace to write back.

#include "Desktop/ViewModels/ViewModelBase.h"
#include "Platform/Types/Decimal.h"
#include "app/Workspace/LocaleChoice.h"

#include <qqmlintegration.h>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <optional>
#include <vector>

namespace Vantrel::Veilwork {
struct ScrambleOptions;
}

namespace Vantrel::App::Workspace {

class RunSettingsViewModel : public Desktop::ViewModels::ViewModelBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The workspace makes its run settings.")
    Q_PROPERTY(QVariant seed READ SeedValue WRITE SetSeedValue NOTIFY SeedChanged)
    Q_PROPERTY(QStringList localeLabels READ LocaleLabels CONSTANT)
    Q_PROPERTY(
        int selectedLocaleIndex READ SelectedLocaleIndex WRITE SetSelectedLocaleIndex NOTIFY SelectedLocaleChanged)
    Q_PROPERTY(QVariant batchSize READ BatchSizeValue WRITE SetBatchSizeValue NOTIFY BatchSizeChanged)
    Q_PROPERTY(bool fireTriggers READ FireTriggers WRITE SetFireTriggers NOTIFY FireTriggersChanged)

public:
    // Shows the settings `stored` holds.
    explicit RunSettingsViewModel(const Veilwork::ScrambleOptions& stored, QObject* parent = nullptr);

    // The seed; none: a new one each run.
    std::optional<int32_t> Seed() const { return seed_; }
    // Stores `value` rounded to a whole number (half to even) and clamped to
    // 32 bits; none stores no seed.
    void SetSeed(const std::optional<Platform::Decimal>& value);
    QVariant SeedValue() const;
    void SetSeedValue(const QVariant& value);
    // The 18 languages, and the stored locale last when it is none of them.
    const std::vector<LocaleChoice>& Locales() const { return locales_; }
    QStringList LocaleLabels() const;
    const std::optional<LocaleChoice>& SelectedLocale() const { return selectedLocale_; }
    // None is ignored.
    void SetSelectedLocale(const std::optional<LocaleChoice>& choice);
    int SelectedLocaleIndex() const;
    void SetSelectedLocaleIndex(int index);
    int32_t BatchSize() const { return batchSize_; }
    // Stores `value` rounded (half to even) and at most 2147483647; none or
    // a value below 1 stores 5000. Announced once, with the stored value.
    void SetBatchSize(const std::optional<Platform::Decimal>& value);
    QVariant BatchSizeValue() const { return batchSize_; }
    void SetBatchSizeValue(const QVariant& value);
    bool FireTriggers() const { return fireTriggers_; }
    void SetFireTriggers(bool fire);

    // Puts the four settings as they stand into `options`.
    void WriteTo(Veilwork::ScrambleOptions& options) const;

signals:
    void SeedChanged();
    void SelectedLocaleChanged();
    void BatchSizeChanged();
    void FireTriggersChanged();
    // The user changed a setting; WriteTo gives the options to store.
    void Edited();

private:
    std::vector<LocaleChoice> locales_;
    std::optional<int32_t> seed_;
    std::optional<LocaleChoice> selectedLocale_;
    int32_t batchSize_ = 5000;
    bool fireTriggers_ = false;
};

}  // namespace Vantrel::App::Workspace
