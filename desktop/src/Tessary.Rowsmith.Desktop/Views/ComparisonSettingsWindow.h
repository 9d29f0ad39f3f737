#pragma once

#include <QDialog>
#include <QPointer>

namespace Tessary::Rowsmith::Desktop::ViewModels {
class ComparisonSettingsViewModel;
}

namespace Tessary::Rowsmith::Desktop::Views {

// The comparison editor dialog over a ComparisonSettingsViewModel: starts the model when first
// shown, closes on a successful Save and compare, and cancels the model's latest table load
// however it closes. No button answers Enter, so Enter in the filter box does nothing.
class ComparisonSettingsWindow : public QDialog {
    Q_OBJECT
public:
    explicit ComparisonSettingsWindow(ViewModels::ComparisonSettingsViewModel* model, QWidget* owner = nullptr);

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void OnSave();
    void OnCancel();
    void ApplyStyles();

    QPointer<ViewModels::ComparisonSettingsViewModel> m_model;
    bool m_started = false;
};

} // namespace Tessary::Rowsmith::Desktop::Views
