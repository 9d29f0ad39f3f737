#pragma once

#include <QDialog>

namespace Tessary::Desktop::ViewModels {
class SettingsViewModel;
}

namespace Tessary::Desktop::Views {

// The modal settings dialog over a SettingsViewModel; accepted when the model has saved.
class SettingsWindow : public QDialog {
    Q_OBJECT
public:
    explicit SettingsWindow(ViewModels::SettingsViewModel* model, QWidget* owner = nullptr);

private:
    void Browse();

    ViewModels::SettingsViewModel* m_model;
};

} // namespace Tessary::Desktop::Views
