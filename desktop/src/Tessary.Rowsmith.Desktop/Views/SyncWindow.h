#pragma once

#include <QDialog>
#include <QPointer>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace Tessary::Platform::Ui {
class Binder;
}

namespace Tessary::Rowsmith::Desktop::ViewModels {
class SyncChoicesViewModel;
}

namespace Tessary::Rowsmith::Desktop::Views {

// Asks to confirm a sync of the target and sets its options. Closes on Sync only when the view
// model confirms; Cancel, Escape, Enter (unless the focused control takes it) and the title bar
// close it unconfirmed. The outcome is the view model's, never the dialog's result.
class SyncWindow : public QDialog {
    Q_OBJECT
public:
    explicit SyncWindow(QWidget* owner = nullptr);

    // Binds the controls to the dialog's view model, which must outlive the bindings' use.
    void SetDataContext(ViewModels::SyncChoicesViewModel* model);
    ViewModels::SyncChoicesViewModel* DataContext() const { return m_model; }

    void OnSync();
    void OnCancel();

private:
    QPointer<ViewModels::SyncChoicesViewModel> m_model;
    Platform::Ui::Binder* m_binder = nullptr;
    QLabel* m_title;
    QLabel* m_detail;
    QLabel* m_tables;
    QCheckBox* m_backUp;
    QLabel* m_backUpNote;
    QCheckBox* m_compareAfter;
    QCheckBox* m_fireTriggers;
    QCheckBox* m_keepScript;
    QWidget* m_keepOptions;
    QLineEdit* m_scriptName;
    QLineEdit* m_scriptFolder;
    QPushButton* m_browse;
    QLabel* m_error;
};

} // namespace Tessary::Rowsmith::Desktop::Views
