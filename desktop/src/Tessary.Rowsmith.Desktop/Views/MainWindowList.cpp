/*
 * Builds the main window's list of comparisons, its context menu and the pane beside it. A pick in
 * the list is written to the model's Selected through the binder, while the pane follows the
 * model's Current: a change of it runs ShowCurrent, which swaps the content of the host. The list
 * and the pane thus never call each other and meet only in the main view model. BuildListMenu
 * needs m_list, and ShowCurrent needs m_current, so each is created before the call or binding
 * that uses it.
 */
#include "Tessary.Rowsmith.Desktop/Views/MainWindow.h"

#include "Tessary.Rowsmith.Desktop/ViewModels/ComparisonItemViewModel.h"
#include "Tessary.Rowsmith.Desktop/ViewModels/ComparisonViewModel.h"
#include "Tessary.Rowsmith.Desktop/ViewModels/MainViewModel.h"
#include "Tessary.Rowsmith.Desktop/Views/ComparisonView.h"
#include "Tessary.Rowsmith.Desktop/Views/ComparisonEntryDelegate.h"
#include "Tessary.Rowsmith.Desktop/Views/ShortTextBox.h"
#include "platform/mvvm/AsyncRelayCommand.h"
#include "platform/mvvm/ListModelAdapter.h"
#include "platform/ui/Binder.h"
#include "platform/ui/ContentHost.h"
#include "platform/ui/PlainText.h"
#include "platform/ui/StyleClass.h"
#include "shell/Views/StatusHub.h"
#include "shell/Views/StatusNote.h"

#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace Tessary::Rowsmith::Desktop::Views {

using ViewModels::ComparisonItemViewModel;

// Holds two faces of one column, switched by IsEmpty: the header and the list when there are
// comparisons, the explanation with its button when there are none. The error and the message
// stand between them and belong to both. The list and the empty panel have the same stretch, so
// whichever is visible fills the rest of the column.
QWidget* MainWindow::BuildList()
{
    ViewModels::MainViewModel& m = m_model;
    auto* column = new QWidget(this);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(0);

    auto* header = new QWidget(column);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(4, 0, 0, 6);
    auto* caption = new QLabel(QStringLiteral("COMPARISONS"), header);
    Platform::Ui::StyleClass::Add(caption, QStringLiteral("column"));
    headerRow->addWidget(caption, 1);
    auto* add = new QPushButton(QStringLiteral("+"), header);
    add->setObjectName(QStringLiteral("NewComparisonButton"));
    add->setToolTip(QStringLiteral("New comparison (Ctrl+N)"));
    add->setStyleSheet(QStringLiteral("font-size: 16px; padding: 0 10px;"));
    add->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_binder->Run(add, m.NewComparisonCommand());
    headerRow->addWidget(add);
    m_binder->Visible(header, m, "IsEmpty", [&m] { return !m.IsEmpty(); });
    layout->addWidget(header);

    auto* error = new ShortTextBox(QStringLiteral("Error"), QStringLiteral("error"), ShortTextBox::DefaultLines, column);
    error->Bind(*m_binder, m, "Error", [&m] { return m.Error(); });
    layout->addWidget(error);

    auto* note = new Tessary::Desktop::Views::StatusNote(column);
    note->setObjectName(QStringLiteral("Message"));
    note->setWordWrap(true);
    Platform::Ui::StyleClass::Add(note, QStringLiteral("muted"));
    note->Bind(*m_binder, m, "Message", [&m] { return m.Message().value_or(QString()); });
    layout->addWidget(note);

    auto* empty = new QWidget(column);
    empty->setObjectName(QStringLiteral("EmptyList"));
    auto* emptyRows = new QVBoxLayout(empty);
    emptyRows->setContentsMargins(8, 12, 8, 0);
    emptyRows->setSpacing(12);
    auto* explain = new QLabel(QStringLiteral("A comparison pairs a source database with a target to bring in line with it."), empty);
    explain->setWordWrap(true);
    explain->setAlignment(Qt::AlignHCenter);
    Platform::Ui::StyleClass::Add(explain, QStringLiteral("muted"));
    emptyRows->addWidget(explain);
    auto* start = new QPushButton(QStringLiteral("New comparison..."), empty);
    start->setObjectName(QStringLiteral("NewComparisonCommand"));
    Platform::Ui::StyleClass::Add(start, QStringLiteral("accent"));
    m_binder->Run(start, m.NewComparisonCommand());
    emptyRows->addWidget(start, 0, Qt::AlignHCenter);
    emptyRows->addStretch(1);
    m_binder->Visible(empty, m, "IsEmpty", [&m] { return m.IsEmpty(); });
    layout->addWidget(empty, 1);

    m_list = new QListView(column);
    m_list->setObjectName(QStringLiteral("Comparisons"));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Presents the model's collection as rows without copying the texts into the view: they are
    // read from the entry whenever the view asks. Roles not handled here get an empty value. The
    // adapter is a child of the list and goes with it.
    auto* rows = new Platform::Mvvm::ListModelAdapter(
        m.Comparisons(),
        [&m](int row, int role) -> QVariant {
            // The row is used as it comes, so it must lie within the collection.
            ComparisonItemViewModel* entry = m.Comparisons().At(row);
            if (role == Qt::DisplayRole)
                return entry->Name();
            if (role == ComparisonEntryDelegate::DescriptionRole)
                return entry->Description();
            // The entry is cut to the list's width; its tip holds both lines whole.
            if (role == Qt::ToolTipRole)
                return Platform::Ui::PlainText::ToolTip(entry->Name() + u'\n' + entry->Description());
            return {};
        },
        m_list);
    // Must come before the selection binding below, because setModel gives the view a new
    // selection model and a binding made to an earlier one would hear nothing more.
    m_list->setModel(rows);
    m_list->setItemDelegate(new ComparisonEntryDelegate(m_list));
    // Each entry is cut to the width, and so always has the same height.
    m_list->setUniformItemSizes(true);
    // Works both ways: the model's Selected is turned into a row, and a picked row into an entry.
    // A row outside the collection clears the selection: with three entries, row 2 sets the last
    // one, while -1 and 3 set null.
    m_binder->Selection(
        m_list, m, "Selected", [&m] { return m.Comparisons().IndexOf(m.Selected()); },
        [&m](int row) { m.SetSelected(row >= 0 && row < m.Comparisons().Count() ? m.Comparisons().At(row) : nullptr); });
    // Locked only while a sync runs: a compare in progress may still be replaced by a new pick.
    m_binder->Enabled(m_list, m, "IsSyncing", [&m] { return !m.IsSyncing(); });
    m_binder->Visible(m_list, m, "IsEmpty", [&m] { return !m.IsEmpty(); });
    // The widget context limits the key to the moments when the list itself has the focus, so
    // Delete pressed in a text box elsewhere does not remove a comparison. The shortcut is not
    // bound to the command's state, hence the CanExecute test before running it.
    auto* remove = new QShortcut(QKeySequence(Qt::Key_Delete), m_list, nullptr, nullptr, Qt::WidgetShortcut);
    connect(remove, &QShortcut::activated, this, [&m] {
        if (m.RemoveCommand()->CanExecute())
            m.RemoveCommand()->Execute();
    });
    // The index serves only to tell that a row was hit. The command gets no argument, so what it
    // edits is decided by the model's own state and not by this index.
    connect(m_list, &QListView::doubleClicked, this, [&m](const QModelIndex& index) {
        if (index.isValid() && m.EditComparisonCommand()->CanExecute())
            m.EditComparisonCommand()->Execute();
    });
    QMenu* menu = BuildListMenu();
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    // A scrolling view reports the point in its viewport's coordinates, so it is mapped from the
    // viewport and not from the list. popup returns at once, and the menu is built a single time
    // and used again.
    connect(m_list, &QListView::customContextMenuRequested, this,
            [this, menu](const QPoint& at) { menu->popup(m_list->viewport()->mapToGlobal(at)); });
    layout->addWidget(m_list, 1);
    return column;
}

// Must be called after m_list is created, since the list is the menu's parent and owns it.
QMenu* MainWindow::BuildListMenu()
{
    ViewModels::MainViewModel& m = m_model;
    auto* menu = new QMenu(m_list);
    menu->setObjectName(QStringLiteral("ComparisonsMenu"));
    // The binder ties the action to its command, whereas the menu bar's entries go through
    // MenuKeys. An empty shown leaves the entry without a key text.
    const auto item = [&](const QString& text, Platform::Mvvm::Command* command, const char* name, const QString& shown) {
        QAction* action = menu->addAction(text);
        action->setObjectName(QString::fromLatin1(name));
        if (!shown.isEmpty())
            action->setShortcut(QKeySequence(shown));
        // Display text only: the window's own bindings run these keys.
        action->setShortcutContext(Qt::WidgetShortcut);
        m_binder->Run(action, command);
    };
    item(QStringLiteral("Edit comparison..."), m.EditComparisonCommand(), "EditComparisonCommand", QStringLiteral("Ctrl+E"));
    item(QStringLiteral("Swap source and target"), m.SwapCommand(), "SwapCommand", {});
    item(QStringLiteral("Forget saved passwords"), m.ForgetPasswordsCommand(), "ForgetPasswordsCommand", {});
    item(QStringLiteral("Save as project..."), m.SaveProjectCommand(), "SaveProjectCommand", {});
    menu->addSeparator();
    // The key shown here is run by the shortcut made in BuildList; the menu bar's entry for the
    // same command has no key.
    item(QStringLiteral("Remove from list"), m.RemoveCommand(), "RemoveCommand", QStringLiteral("Delete"));
    return menu;
}

// The hint and the host test Current in opposite ways, so one of them is visible at a time, and
// their equal stretch gives that one the whole pane.
QWidget* MainWindow::BuildOpenComparison()
{
    ViewModels::MainViewModel& m = m_model;
    auto* column = new QWidget(this);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(12, 12, 12, 12);
    auto* hint = new QLabel(QStringLiteral("Pick a comparison to compare its databases."), column);
    hint->setObjectName(QStringLiteral("PickHint"));
    hint->setAlignment(Qt::AlignCenter);
    Platform::Ui::StyleClass::Add(hint, QStringLiteral("muted"));
    m_binder->Visible(hint, m, "Current", [&m] { return m.Current() == nullptr; });
    layout->addWidget(hint, 1);
    m_current = new Platform::Ui::ContentHost(column);
    m_current->setObjectName(QStringLiteral("Current"));
    m_binder->Visible(m_current, m, "Current", [&m] { return m.Current() != nullptr; });
    layout->addWidget(m_current, 1);
    // Registered after m_current is set, because ShowCurrent uses it without a test.
    m_binder->Watch(m, "Current", [this] { ShowCurrent(); });
    return column;
}

void MainWindow::ShowCurrent()
{
    // A null Current empties the host. The new pane is made without a parent and handed to the
    // host.
    ViewModels::ComparisonViewModel* current = m_model.Current();
    // A new open comparison gets a new pane; the old pane goes with its host's content.
    m_current->SetContent(current ? new ComparisonView(current) : nullptr);
}

} // namespace Tessary::Rowsmith::Desktop::Views
