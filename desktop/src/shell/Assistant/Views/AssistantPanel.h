#pragma once

#include "shell/Assistant/ViewModels/AssistantViewModel.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace Tessary::Desktop::ViewModels {
class AssistantSettingsViewModel;
}

namespace Tessary::Desktop::Views {

// The assistant's conversation view: header with the model in use and its buttons, the
// conversation, the error line and the question box with Ask and Stop. Used in the dock (with
// Pop out) and as the whole of the pop-out window (with Dock).
class AssistantPanel : public QWidget {
    Q_OBJECT
public:
    // Shows the settings window over the owner and completes when it closes.
    using SettingsDialogFunction =
        std::function<QCoro::Task<>(QWidget* owner, ViewModels::AssistantSettingsViewModel& settings)>;
    // The settings window is made where it is built; until one is given, the settings buttons stay off.
    static void UseSettingsDialog(SettingsDialogFunction dialog);
    // The copy function the panel gives a conversation that has none: the clipboard writer.
    static bool CopyToClipboard(const QString& text);

    explicit AssistantPanel(QWidget* parent = nullptr);

    ViewModels::AssistantViewModel* Assistant() const { return m_assistant; }
    void SetAssistant(ViewModels::AssistantViewModel* assistant);
    bool CanPopOut() const { return m_canPopOut; }
    void SetCanPopOut(bool value);
    bool CanDock() const { return m_canDock; }
    void SetCanDock(bool value);

    // Opens the settings window over this panel's window, then refreshes the conversation.
    QCoro::Task<> OpenSettingsAsync();

signals:
    void PopOutRequested();
    void DockRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Build();
    void ScrollToEndSoon();

    QPointer<ViewModels::AssistantViewModel> m_assistant;
    QPointer<QWidget> m_body;
    bool m_canPopOut = false;
    bool m_canDock = false;
    bool m_scrollPending = false;
};

} // namespace Tessary::Desktop::Views
