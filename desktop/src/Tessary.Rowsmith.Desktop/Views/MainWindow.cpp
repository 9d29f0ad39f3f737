#include "Tessary.Rowsmith.Desktop/Views/MainWindow.h"

#include "Tessary.Rowsmith.Desktop/Services/RowsmithServices.h"
#include "Tessary.Rowsmith.Desktop/ViewModels/MainViewModel.h"
#include "platform/mvvm/AsyncRelayCommand.h"
#include "platform/mvvm/UiThread.h"
#include "platform/ui/Binder.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/PathIcon.h"
#include "platform/ui/StyleClass.h"
#include "shell/Styles/TessaryStyles.h"
#include "shell/ViewModels/AccountViewModel.h"
#include "shell/ViewModels/SettingsViewModel.h"
#include "shell/Views/AboutWindow.h"
#include "shell/Views/AccountMenu.h"
#include "shell/Views/MenuKeys.h"
#include "shell/Views/SettingsWindow.h"
#include "shell/Assistant/Views/AssistantDock.h"
#include "shell/Assistant/Views/AssistantWindow.h"
#include "shell/Views/StatusBar.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPointer>
#include <QSplitter>
#include <QToolButton>

namespace Tessary::Rowsmith::Desktop::Views {

using Tessary::Desktop::Views::MenuKeys;

namespace {

constexpr int ListWidth = 300;
// What a window manager's title bar and borders take at most, around the window's own area.
constexpr QSize FrameRoom{16, 64};

QAction* Item(QMenu* menu, const QString& text, Platform::Mvvm::Command* command, const char* name, const QString& gesture = {})
{
    QAction* item = menu->addAction(text);
    item->setObjectName(QString::fromLatin1(name));
    if (!gesture.isEmpty())
        item->setShortcut(QKeySequence(gesture));
    MenuKeys::SetCommand(item, command);
    return item;
}

} // namespace

MainWindow::MainWindow(ViewModels::MainViewModel& model, QWidget* parent) : QMainWindow(parent), m_model(model)
{
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(QStringLiteral("Tessary Rowsmith"));
    resize(1280, 800);
    setMinimumSize(1040, 480);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // On a screen not much larger than the default size, the window manager's title bar and
        // borders would push the window's bottom edge, with its status bar, off the screen.
        const QRect free = screen->availableGeometry();
        resize(size().boundedTo(free.size() - FrameRoom).expandedTo(minimumSize()));
        move(free.center() - rect().center());
    }
    m_binder = new Platform::Ui::Binder(this);
    // The comparison pane finds the main view model here for its cards' double-click.
    setProperty("MainViewModel", QVariant::fromValue<QObject*>(&model));

    BuildMenu();
    menuBar()->setCornerWidget(BuildHeaderCorner(), Qt::TopRightCorner);

    auto* body = new QWidget(this);
    auto* columns = new QHBoxLayout(body);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(0);
    QWidget* list = BuildList();
    list->setFixedWidth(ListWidth);
    columns->addWidget(list);
    columns->addWidget(BuildOpenComparison(), 1);
    auto* dock = new Tessary::Desktop::Views::AssistantDock(body);
    dock->setObjectName(QStringLiteral("AssistantDock"));
    dock->SetAssistant(model.Assistant());
    m_binder->Visible(dock, model, "ShowAssistant", [&model] { return model.ShowAssistant(); });
    columns->addWidget(dock);
    // The list's column and the narrowest comparison pane stay whole beside the dock.
    dock->SetRoomForOthers(ListWidth + 440);

    auto* central = new QWidget(this);
    auto* rows = new QVBoxLayout(central);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    rows->addWidget(body, 1);
    auto* status = new Tessary::Desktop::Views::StatusBar(central);
    auto* toggle = new QToolButton(status);
    toggle->setObjectName(QStringLiteral("AssistantToggle"));
    toggle->setCheckable(true);
    m_binder->TwoWay(toggle, model, "ShowAssistant", [&model] { return model.ShowAssistant(); },
                     [&model](bool show) { model.SetShowAssistant(show); });
    toggle->setIcon(Platform::Ui::PathIcon::Icon(Tessary::Desktop::Styles::TessaryStyles::IconAssistant.toString()));
    toggle->setToolTip(QStringLiteral("Ask about the comparison and the table on show (Ctrl+Shift+A)"));
    toggle->setAccessibleName(QStringLiteral("AI Assistant"));
    status->SetTools(toggle);
    rows->addWidget(status);
    setCentralWidget(central);

    MenuKeys::Attach(this);
}

void MainWindow::BuildMenu()
{
    QMenuBar* bar = menuBar();
    bar->setNativeMenuBar(false);
    Platform::Ui::StyleClass::Add(bar, QStringLiteral("header"));
    ViewModels::MainViewModel& m = m_model;

    QMenu* file = bar->addMenu(QStringLiteral("File"));
    Item(file, QStringLiteral("New comparison..."), m.NewComparisonCommand(), "NewComparisonCommand", QStringLiteral("Ctrl+N"));
    Item(file, QStringLiteral("Open project..."), m.OpenProjectCommand(), "OpenProjectCommand", QStringLiteral("Ctrl+O"));
    Item(file, QStringLiteral("Save as project..."), m.SaveProjectCommand(), "SaveProjectCommand", QStringLiteral("Ctrl+Shift+S"));
    file->addSeparator();
    Item(file, QStringLiteral("Save sync script..."), m.SaveScriptCommand(), "SaveScriptCommand", QStringLiteral("Ctrl+S"));
    file->addSeparator();
    QAction* settings = file->addAction(QStringLiteral("Settings..."));
    settings->setObjectName(QStringLiteral("OnSettingsMenu"));
    connect(settings, &QAction::triggered, this, [this] { Platform::Mvvm::Ui::Fire(ShowSettingsAsync()); });
    file->addSeparator();
    QAction* exit = file->addAction(QStringLiteral("Exit"));
    exit->setObjectName(QStringLiteral("OnExit"));
    connect(exit, &QAction::triggered, this, &QWidget::close);

    QMenu* comparison = bar->addMenu(QStringLiteral("Comparison"));
    Item(comparison, QStringLiteral("Compare"), m.RefreshCurrentCommand(), "RefreshCurrentCommand", QStringLiteral("F5"));
    comparison->addSeparator();
    Item(comparison, QStringLiteral("Show sync script"), m.ShowScriptCommand(), "ShowScriptCommand");
    Item(comparison, QStringLiteral("Sync target..."), m.SyncCommand(), "SyncCommand");
    comparison->addSeparator();
    Item(comparison, QStringLiteral("Edit comparison..."), m.EditComparisonCommand(), "EditComparisonCommand", QStringLiteral("Ctrl+E"));
    Item(comparison, QStringLiteral("Swap source and target"), m.SwapCommand(), "SwapCommand");
    Item(comparison, QStringLiteral("Forget saved passwords"), m.ForgetPasswordsCommand(), "ForgetPasswordsCommand");
    Item(comparison, QStringLiteral("Remove from list"), m.RemoveCommand(), "RemoveCommand");

    QMenu* view = bar->addMenu(QStringLiteral("View"));
    Item(view, QStringLiteral("AI Assistant"), m.ToggleAssistantCommand(), "ToggleAssistantCommand",
         QStringLiteral("Ctrl+Shift+A"));

    QMenu* help = bar->addMenu(QStringLiteral("Help"));
    QAction* about = help->addAction(QStringLiteral("About Tessary Rowsmith"));
    about->setObjectName(QStringLiteral("OnAbout"));
    connect(about, &QAction::triggered, this, [this] { Platform::Mvvm::Ui::Fire(ShowAboutAsync()); });
}

QWidget* MainWindow::BuildHeaderCorner()
{
    auto* corner = new QWidget(this);
    auto* layout = new QHBoxLayout(corner);
    layout->setContentsMargins(0, 0, 8, 0);
    layout->setSpacing(12);
    auto* error = new QLabel(corner);
    error->setObjectName(QStringLiteral("AccountError"));
    error->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Platform::Ui::StyleClass::Add(error, QStringLiteral("error"));
    Tessary::Desktop::ViewModels::AccountViewModel& account = m_model.Account();
    m_binder->Text(error, account, "Error", [&account] { return account.Error().value_or(QString()); });
    m_binder->Visible(error, account, "Error", [&account] { return account.Error().has_value(); });
    layout->addWidget(error);
    auto* menu = new Tessary::Desktop::Views::AccountMenu(&account, corner);
    connect(menu, &Tessary::Desktop::Views::AccountMenu::SettingsClick, this,
            [this] { Platform::Mvvm::Ui::Fire(ShowSettingsAsync()); });
    layout->addWidget(menu);
    return corner;
}

QCoro::Task<> MainWindow::ShowSettingsAsync()
{
    auto* model = new Tessary::Desktop::ViewModels::SettingsViewModel(m_model.Services().Settings(), this);
    auto* window = new Tessary::Desktop::Views::SettingsWindow(model, this);
    QPointer<Tessary::Desktop::Views::SettingsWindow> alive(window);
    QPointer<QObject> modelAlive(model);
    co_await Platform::Ui::Dialogs::ShowModalAsync(window);
    if (alive)
        window->deleteLater();
    if (modelAlive)
        model->deleteLater();
}

QCoro::Task<> MainWindow::ShowAboutAsync()
{
    auto* window = new Tessary::Desktop::Views::AboutWindow(
        QStringLiteral("Tessary Rowsmith"),
        QStringLiteral("Tessary signs in as you: your Tessary account for Azure SQL, or your Windows account for SQL Server "
                       "on your network. A SQL login's password is kept only in the system's secure store, and only if you ask."),
        this);
    QPointer<Tessary::Desktop::Views::AboutWindow> alive(window);
    co_await Platform::Ui::Dialogs::ShowModalAsync(window);
    if (alive)
        window->deleteLater();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (m_model.IsSyncing()) {
        event->ignore();
        m_model.SetMessage(QStringLiteral("Wait for the sync to finish before closing."));
        return;
    }
    QMainWindow::closeEvent(event);
    if (event->isAccepted())
        emit Closed();
}

} // namespace Tessary::Rowsmith::Desktop::Views
