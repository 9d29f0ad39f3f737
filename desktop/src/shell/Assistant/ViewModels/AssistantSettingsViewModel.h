#pragma once

#include "assistant/AssistantProvider.h"
#include "platform/core/Cancellation.h"
#include "platform/mvvm/ObservableList.h"
#include "platform/mvvm/ViewModelBase.h"

#include <QCoro/QCoroTask>
#include <QStringList>

#include <optional>

namespace Tessary::Assistant {
class AssistantService;
}

namespace Tessary::Platform::Mvvm {
class AsyncRelayCommand;
class RelayCommand;
}

namespace Tessary::Desktop::ViewModels {

// The assistant's settings window: provider, model, endpoint and key; lists the provider's models,
// tests the settings, saves them and forgets a saved key. One instance per opening.
class AssistantSettingsViewModel : public Platform::Mvvm::ViewModelBase {
    Q_OBJECT
public:
    explicit AssistantSettingsViewModel(const Assistant::AssistantService& service, QObject* parent = nullptr);
    // A listing or test still under way is cancelled and never touches this object again.
    ~AssistantSettingsViewModel() override;

    // "Anthropic", "OpenAI": the provider list's display names in its order.
    static const QStringList& ProviderNames();
    static QString DefaultModel(Assistant::AssistantProvider provider);

    int ProviderIndex() const { return m_providerIndex; }
    void SetProviderIndex(int value);
    Assistant::AssistantProvider Provider() const;
    const QString& Model() const { return m_model; }
    void SetModel(QString value) { SetProperty(m_model, std::move(value), "Model"); }
    Platform::Mvvm::ObservableList<QString>* Models() const { return m_models; }
    const QString& ModelsNote() const { return m_modelsNote; }
    void SetModelsNote(QString value) { SetProperty(m_modelsNote, std::move(value), "ModelsNote"); }
    const QString& Endpoint() const { return m_endpoint; }
    // The key note names where the key goes, so it follows the endpoint.
    void SetEndpoint(QString value);
    const QString& Key() const { return m_key; }
    void SetKey(QString value) { SetProperty(m_key, std::move(value), "Key"); }
    bool HasKey() const { return m_hasKey; }
    // The saved key is kept for the host of the endpoint now given, so an empty box may keep it.
    bool KeyFitsEndpoint() const;
    const QString& KeyNote() const { return m_keyNote; }
    bool IsBusy() const { return m_isBusy; }
    const std::optional<QString>& TestResult() const { return m_testResult; }
    const std::optional<QString>& Error() const { return m_error; }
    // The full path of "assistant.json".
    QString File() const;

    Platform::Mvvm::AsyncRelayCommand* ListModelsCommand();
    Platform::Mvvm::RelayCommand* SaveCommand();
    Platform::Mvvm::AsyncRelayCommand* TestCommand();
    Platform::Mvvm::RelayCommand* ForgetKeyCommand();

    void RefreshKey();
    bool SaveCore();
    void Save();
    QCoro::Task<> ListModelsAsync(Platform::Core::CancellationToken cancellation = {});
    QCoro::Task<> TestAsync(Platform::Core::CancellationToken cancellation = {});
    void ForgetKey();
    // Cancels a listing or test under way (the window calls it when it closes).
    void CancelWork();

signals:
    void Saved();

private:
    void OnProviderIndexChanged(int oldIndex, int newIndex);
    void UpdateKeyNote();
    void SetBusy(bool value) { SetProperty(m_isBusy, value, "IsBusy"); }
    void SetError(std::optional<QString> value) { SetProperty(m_error, std::move(value), "Error"); }
    void SetTestResult(std::optional<QString> value) { SetProperty(m_testResult, std::move(value), "TestResult"); }
    std::optional<QString> TrimmedOrNone(const QString& text) const;
    // The host of the endpoint now given (the provider's own when none); empty while it is no address.
    QString EndpointHost() const;

    const Assistant::AssistantService& m_service;
    int m_providerIndex = 0;
    QString m_model;
    Platform::Mvvm::ObservableList<QString>* m_models;
    QString m_modelsNote;
    QString m_endpoint;
    QString m_key;
    bool m_hasKey = false;
    QString m_keyHost;
    QString m_keyNote;
    bool m_isBusy = false;
    std::optional<QString> m_testResult;
    std::optional<QString> m_error;
    Platform::Mvvm::AsyncRelayCommand* m_listModelsCommand = nullptr;
    Platform::Mvvm::RelayCommand* m_saveCommand = nullptr;
    Platform::Mvvm::AsyncRelayCommand* m_testCommand = nullptr;
    Platform::Mvvm::RelayCommand* m_forgetKeyCommand = nullptr;
};

} // namespace Tessary::Desktop::ViewModels
