#pragma once
// The assistant's settings dialog: the provider, the key (kept only in the
// system's secure store), the model (typed or picked from the provider's
// list), an endpoint of the user's own, and a test of the whole set-up.

#include "Assistant/AssistantRecords.h"
#include "Desktop/ViewModels/Command.h"
#include "Desktop/ViewModels/ViewModelBase.h"

#include <qqmlintegration.h>
#include <QFuture>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace Vantrel::Assistant {
class AssistantService;
}

namespace Vantrel::Desktop::ViewModels {

class AssistantSettingsViewModel : public ViewModelBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The assistant's panel makes its settings dialog.")
    Q_PROPERTY(QStringList providerNames READ ProviderNames CONSTANT)
    Q_PROPERTY(QStringList models READ Models NOTIFY ModelsChanged)
    Q_PROPERTY(int providerIndex READ ProviderIndex WRITE SetProviderIndex NOTIFY ProviderIndexChanged)
    Q_PROPERTY(QString model READ Model WRITE SetModel NOTIFY ModelChanged)
    Q_PROPERTY(QString modelsNote READ ModelsNote NOTIFY ModelsNoteChanged)
    Q_PROPERTY(QString endpoint READ Endpoint WRITE SetEndpoint NOTIFY EndpointChanged)
    Q_PROPERTY(QString key READ Key WRITE SetKey NOTIFY KeyChanged)
    Q_PROPERTY(bool hasKey READ HasKey NOTIFY HasKeyChanged)
    Q_PROPERTY(QString keyNote READ KeyNote NOTIFY KeyNoteChanged)
    Q_PROPERTY(bool isBusy READ IsBusy NOTIFY IsBusyChanged)
    Q_PROPERTY(QString testResult READ TestResult NOTIFY TestResultChanged)
    Q_PROPERTY(bool hasTestResult READ HasTestResult NOTIFY TestResultChanged)
    Q_PROPERTY(QString error READ Error NOTIFY ErrorChanged)
    Q_PROPERTY(bool hasError READ HasError NOTIFY ErrorChanged)
    Q_PROPERTY(QString file READ File CONSTANT)
    Q_PROPERTY(QString sendsTo READ SendsTo NOTIFY SendsToChanged)
    Q_PROPERTY(Vantrel::Desktop::ViewModels::AsyncCommand* listModelsCommand READ ListModelsCommand CONSTANT)
    Q_PROPERTY(Vantrel::Desktop::ViewModels::Command* saveCommand READ SaveCommand CONSTANT)
    Q_PROPERTY(Vantrel::Desktop::ViewModels::AsyncCommand* testCommand READ TestCommand CONSTANT)
    Q_PROPERTY(Vantrel::Desktop::ViewModels::Command* forgetKeyCommand READ ForgetKeyCommand CONSTANT)

public:
    // Starts from the saved settings (a fresh set-up: Anthropic with its
    // default model). A file that cannot be read passes its failure on.
    explicit AssistantSettingsViewModel(Assistant::AssistantService& service, QObject* parent = nullptr);

    // "Anthropic", "OpenAI": what ProviderIndex indexes.
    static QStringList ProviderNames();
    // The model a fresh set-up of the provider suggests; empty for OpenAI.
    static QString DefaultModel(Assistant::AssistantProvider provider);

    QStringList Models() const { return models_; }
    int ProviderIndex() const { return providerIndex_; }
    void SetProviderIndex(int index);
    // The provider at ProviderIndex; Anthropic outside 0..1.
    Assistant::AssistantProvider Provider() const;
    QString Model() const { return model_; }
    void SetModel(const QString& model) { Set(model_, model, &AssistantSettingsViewModel::ModelChanged); }
    QString ModelsNote() const { return modelsNote_; }
    QString Endpoint() const { return endpoint_; }
    void SetEndpoint(const QString& endpoint);
    // A newly typed key; emptied once it is stored.
    QString Key() const { return key_; }
    void SetKey(const QString& key) { Set(key_, key, &AssistantSettingsViewModel::KeyChanged); }
    bool HasKey() const { return hasKey_; }
    QString KeyNote() const { return keyNote_; }
    bool IsBusy() const { return isBusy_; }
    QString TestResult() const { return testResult_; }
    bool HasTestResult() const { return !testResult_.isNull(); }
    QString Error() const { return error_; }
    bool HasError() const { return !error_.isNull(); }
    // The full path of "assistant.json".
    QString File() const;
    // "Sends to " and the host the questions go to with the provider and
    // endpoint as they stand in the form; empty while the endpoint is not a
    // usable address.
    QString SendsTo() const;

    AsyncCommand* ListModelsCommand() const { return listModels_; }
    Command* SaveCommand() const { return save_; }
    AsyncCommand* TestCommand() const { return test_; }
    Command* ForgetKeyCommand() const { return forgetKey_; }

    // HasKey and KeyNote from the secure store.
    void RefreshKey();
    // Checks and stores the settings, and the typed key; false with Error
    // when something was refused.
    bool SaveCore();
    // SaveCore, then Saved.
    void Save();
    // Removes the provider's stored key, without asking.
    void ForgetKey();
    QFuture<void> ListModelsAsync();
    QFuture<void> TestAsync();

    QVariantMap Texts() const override;

signals:
    void ModelsChanged();
    void ProviderIndexChanged();
    void ModelChanged();
    void ModelsNoteChanged();
    void EndpointChanged();
    void KeyChanged();
    void HasKeyChanged();
    void KeyNoteChanged();
    void IsBusyChanged();
    void TestResultChanged();
    void ErrorChanged();
    void SendsToChanged();
    // The settings were saved: the dialog closes.
    void Saved();

private:
    void OnProviderIndexChanged(int oldIndex, int newIndex);
    void SetIsBusy(bool busy);
    void SetError(const QString& error) { Set(error_, error, &AssistantSettingsViewModel::ErrorChanged); }
    void SetModels(const QStringList& models) { Set(models_, models, &AssistantSettingsViewModel::ModelsChanged); }
    void SetModelsNote(const QString& note) { Set(modelsNote_, note, &AssistantSettingsViewModel::ModelsNoteChanged); }

    Assistant::AssistantService& service_;
    QStringList models_;
    int providerIndex_ = 0;
    QString model_;
    QString modelsNote_;
    QString endpoint_;
    QString key_;
    bool hasKey_ = false;
    QString keyNote_;
    bool isBusy_ = false;
    QString testResult_;
    QString error_;
    AsyncCommand* listModels_;
    Command* save_;
    AsyncCommand* test_;
    Command* forgetKey_;
};

}  // namespace Vantrel::Desktop::ViewModels
