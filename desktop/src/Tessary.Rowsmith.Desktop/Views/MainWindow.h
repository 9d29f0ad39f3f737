#pragma once

#include <QCoro/QCoroTask>
#include <QMainWindow>
#include <QPointer>

class QListView;
class QMenu;

namespace Tessary::Platform::Ui {
class Binder;
class ContentHost;
}

namespace Tessary::Rowsmith::Desktop::ViewModels {
class MainViewModel;
}

namespace Tessary::Rowsmith::Desktop::Views {

// The application's one main window: menu, account, the list of saved comparisons and the open
// comparison. Everything it shows is bound to the main view model; its own code only guards
// closing, opens the settings and About windows and forwards double clicks and keys.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(ViewModels::MainViewModel& model, QWidget* parent = nullptr);

    ViewModels::MainViewModel& Model() const { return m_model; }
    QListView* List() const { return m_list; }
    // Completes when the window it opened closes.
    QCoro::Task<> ShowSettingsAsync();
    QCoro::Task<> ShowAboutAsync();

signals:
    // The window closed for good: the program ends with it.
    void Closed();

protected:
    // Refused while a sync runs, with a message saying why.
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildMenu();
    QWidget* BuildHeaderCorner();
    QWidget* BuildList();
    QWidget* BuildOpenComparison();
    QMenu* BuildListMenu();
    void ShowCurrent();

    ViewModels::MainViewModel& m_model;
    Platform::Ui::Binder* m_binder = nullptr;
    QListView* m_list = nullptr;
    Platform::Ui::ContentHost* m_current = nullptr;
};

} // namespace Tessary::Rowsmith::Desktop::Views
