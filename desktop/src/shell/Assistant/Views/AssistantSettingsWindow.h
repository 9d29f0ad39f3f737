#pragma once

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QPointer>

namespace Tessary::Desktop::ViewModels {
class AssistantSettingsViewModel;
}

namespace Tessary::Desktop::Views {

// The assistant's modal settings dialog over its view model: accepted when the model has saved,
// rejected by Cancel. Closing it in any way cancels a listing or test still under way.
class AssistantSettingsWindow : public QDialog {
    Q_OBJECT
public:
    explicit AssistantSettingsWindow(ViewModels::AssistantSettingsViewModel* model, QWidget* owner = nullptr);

    // Shows a window over the owner modally and completes when it has closed; the panel's settings dialog.
    static QCoro::Task<> ShowAsync(QWidget* owner, ViewModels::AssistantSettingsViewModel& settings);

    void done(int result) override;

private:
    void OnCancel();

    QPointer<ViewModels::AssistantSettingsViewModel> m_model;
};

} // namespace Tessary::Desktop::Views
