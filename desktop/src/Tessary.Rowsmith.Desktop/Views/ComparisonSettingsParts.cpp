#include "Tessary.Rowsmith.Desktop/Views/ComparisonSettingsParts.h"

#include "Tessary.Rowsmith.Desktop/ViewModels/ComparisonSettingsViewModel.h"
#include "Tessary.Rowsmith.Desktop/Views/FittedListView.h"
#include "Tessary.Rowsmith.Desktop/Views/ShortTextBox.h"
#include "Tessary.Rowsmith.Desktop/Views/TwoLineDelegate.h"
#include "platform/mvvm/AsyncRelayCommand.h"
#include "platform/mvvm/ListModelAdapter.h"
#include "platform/ui/Binder.h"
#include "platform/ui/ElidingLabel.h"
#include "platform/ui/PlainText.h"
#include "platform/ui/StyleClass.h"
#include "shell/Views/BusyNote.h"

#include <QCheckBox>
#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace Tessary::Rowsmith::Desktop::Views::ComparisonSettingsParts {
namespace {

using Model = ViewModels::ComparisonSettingsViewModel;
using Platform::Ui::Binder;
using Platform::Ui::StyleClass::Add;

QLabel* Text(QWidget* parent, const char* name, const QString& styleClass, const QString& text = {})
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    if (!styleClass.isEmpty())
        Add(label, styleClass);
    return label;
}

QPushButton* Button(QWidget* parent, const char* name, const QString& text, const QString& tip = {})
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    // Enter presses nothing: were any button default, Qt could hand Enter to "→".
    button->setAutoDefault(false);
    button->setDefault(false);
    if (!tip.isEmpty())
        button->setToolTip(tip);
    return button;
}

QFrame* Side(QWidget* parent, Binder* binder, Model* m, bool source)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(source ? QStringLiteral("SourceSide") : QStringLiteral("TargetSide"));
    Add(frame, QStringLiteral("side"));
    if (!source) {
        Add(frame, QStringLiteral("target"));
        frame->setToolTip(QStringLiteral("The target is the database the sync changes"));
    }
    auto* grid = new QGridLayout(frame);
    grid->setHorizontalSpacing(8);
    auto* stack = new QVBoxLayout;
    stack->setSpacing(1);
    stack->addWidget(Text(frame, source ? "SourceCaption" : "TargetCaption", QStringLiteral("column"),
                          source ? QStringLiteral("SOURCE") : QStringLiteral("TARGET")));
    auto* name = new Platform::Ui::ElidingLabel(frame);
    name->setObjectName(source ? QStringLiteral("SourceName") : QStringLiteral("TargetName"));
    name->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 600;"));
    binder->Text(name, *m, source ? "SourceName" : "TargetName",
                 [m, source] { return source ? m->SourceName() : m->TargetName(); });
    stack->addWidget(name);
    auto* detail = new Platform::Ui::ElidingLabel(frame);
    detail->setObjectName(source ? QStringLiteral("SourceDetail") : QStringLiteral("TargetDetail"));
    detail->setStyleSheet(QStringLiteral("font-size: 12px;"));
    Add(detail, QStringLiteral("muted"));
    const auto detailText = [m, source] { return source ? m->SourceDetail() : m->TargetDetail(); };
    binder->Text(detail, *m, source ? "SourceDetail" : "TargetDetail", detailText);
    binder->ToolTip(detail, *m, source ? "SourceDetail" : "TargetDetail", detailText);
    stack->addWidget(detail);
    grid->addLayout(stack, 0, 0);
    auto* change = Button(frame, source ? "ChooseSourceCommand" : "ChooseTargetCommand", QStringLiteral("Change..."));
    change->setStyleSheet(QStringLiteral("padding: 4px 10px;"));
    binder->Run(change, source ? m->ChooseSourceCommand() : m->ChooseTargetCommand());
    grid->addWidget(change, 0, 1, Qt::AlignVCenter);
    grid->setColumnStretch(0, 1);
    return frame;
}

QLayout* Sides(QWidget* parent, Binder* binder, Model* m)
{
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setContentsMargins(0, 0, 0, 14);
    grid->addWidget(Side(parent, binder, m, true), 0, 0);
    auto* arrows = new QVBoxLayout;
    arrows->setSpacing(2);
    const struct {
        const char* name;
        const char16_t* text;
        const char* tip;
        Platform::Mvvm::AsyncRelayCommand* command;
    } buttons[] = {
        {"CopyToTargetCommand", u"\u2192", "Make the target the same as the source, then change what differs",
         m->CopyToTargetCommand()},
        {"SwapCommand", u"\u21c4", "Swap the source and the target", m->SwapCommand()},
        {"CopyToSourceCommand", u"\u2190", "Make the source the same as the target, then change what differs",
         m->CopyToSourceCommand()},
    };
    for (const auto& b : buttons) {
        auto* button = Button(parent, b.name, QString::fromUtf16(b.text), QString::fromLatin1(b.tip));
        button->setStyleSheet(QStringLiteral("font-size: 14px; padding: 0px 10px; min-height: 0px;"));
        binder->Run(button, b.command);
        arrows->addWidget(button);
    }
    grid->addLayout(arrows, 0, 1, Qt::AlignVCenter);
    grid->addWidget(Side(parent, binder, m, false), 0, 2);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(2, 1);
    return grid;
}

QLayout* TableHeader(QWidget* parent, Binder* binder, Model* m)
{
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setContentsMargins(0, 0, 0, 6);
    auto* all = new QCheckBox(parent);
    all->setObjectName(QStringLiteral("AllTicked"));
    all->setToolTip(QStringLiteral("Tick or clear every table on show"));
    all->setContentsMargins(12, 0, 0, 0);
    binder->TriState(all, *m, "AllTicked", [m] { return m->AllTicked(); }, [m](bool v) { m->SetAllTicked(v); });
    grid->addWidget(all, 0, 0, Qt::AlignVCenter);
    grid->addWidget(Text(parent, "TablesCaption", QStringLiteral("column"), QStringLiteral("TABLES")), 0, 1, Qt::AlignVCenter);
    auto* summary = Text(parent, "Summary", QStringLiteral("muted"));
    summary->setStyleSheet(QStringLiteral("font-size: 12px;"));
    binder->Text(summary, *m, "Summary", [m] { return m->Summary().value_or(QString()); });
    grid->addWidget(summary, 0, 2, Qt::AlignVCenter);
    auto* filter = new QLineEdit(parent);
    filter->setObjectName(QStringLiteral("Filter"));
    filter->setPlaceholderText(QStringLiteral("Filter tables"));
    filter->setFixedWidth(220);
    binder->TwoWay(filter, *m, "Filter", [m] { return m->Filter(); }, [m](const QString& v) { m->SetFilter(v); });
    grid->addWidget(filter, 0, 3);
    grid->setColumnStretch(2, 1);
    grid->setColumnMinimumWidth(0, 12 + all->sizeHint().width());
    return grid;
}

// The list of tables: one row per table, its tick as the row's check state, hidden while the
// filter hides it. Rows are drawn by the delegate; no widget per table.
QWidget* TableList(QWidget* parent, Binder* binder, Model* m)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("TableFrame"));
    auto* grid = new QGridLayout(frame);
    grid->setContentsMargins(1, 1, 1, 1);
    auto* placeholder = Text(frame, "NoTables", QStringLiteral("muted"),
                             QStringLiteral("Choose the source and the target to see their tables."));
    placeholder->setAlignment(Qt::AlignCenter);
    binder->Visible(placeholder, *m, "HasTables", [m] { return !m->HasTables(); });
    auto* list = new QListView(frame);
    list->setObjectName(QStringLiteral("Tables"));
    list->setFrameShape(QFrame::NoFrame);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setResizeMode(QListView::Adjust);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setItemDelegate(new TwoLineDelegate(TwoLineDelegate::Layout::Stacked, list));
    auto* rows = new Platform::Mvvm::ListModelAdapter(
        m->Tables(),
        [m](int row, int role) -> QVariant {
            const auto* table = m->Tables()[row];
            if (role == Qt::DisplayRole)
                return table->Name();
            if (role == TwoLineDelegate::DetailRole)
                return table->Detail();
            if (role == Qt::CheckStateRole)
                return table->IsChecked() ? Qt::Checked : Qt::Unchecked;
            return {};
        },
        list);
    rows->SetFlags([](int) { return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable; });
    rows->SetEdit([m](int row, const QVariant& value, int role) {
        if (role != Qt::CheckStateRole)
            return false;
        m->Tables()[row]->SetIsChecked(value.toInt() == Qt::Checked);
        return true;
    });
    rows->WatchItems([m](int row) -> Platform::Mvvm::ViewModelBase* { return m->Tables()[row]; });
    list->setModel(rows);
    QPointer<QListView> view(list);
    // Rows are counted through the list model, which empties as soon as the view model's list goes.
    const auto hide = [view, m](int first, int last) {
        if (!view)
            return;
        for (int row = first; row <= last && row < view->model()->rowCount(); ++row)
            if (view->isRowHidden(row) == m->Tables()[row]->IsShown())
                view->setRowHidden(row, !m->Tables()[row]->IsShown());
    };
    QObject::connect(rows, &QAbstractItemModel::modelReset, list, [hide, rows] { hide(0, rows->rowCount() - 1); });
    QObject::connect(rows, &QAbstractItemModel::dataChanged, list,
                     [hide](const QModelIndex& from, const QModelIndex& to) { hide(from.row(), to.row()); });
    hide(0, rows->rowCount() - 1);
    binder->Visible(list, *m, "HasTables", [m] { return m->HasTables(); });
    grid->addWidget(placeholder, 0, 0);
    grid->addWidget(list, 0, 0);
    return frame;
}

QWidget* LeftOut(QWidget* parent, Binder* binder, Model* m)
{
    auto* section = new QWidget(parent);
    section->setObjectName(QStringLiteral("HasLeftOut"));
    auto* stack = new QVBoxLayout(section);
    stack->setContentsMargins(0, 10, 0, 0);
    stack->setSpacing(4);
    stack->addWidget(Text(section, "LeftOutCaption", QStringLiteral("column"), QStringLiteral("LEFT OUT")));
    auto* list = new FittedListView(110, section);
    list->setObjectName(QStringLiteral("LeftOut"));
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setItemDelegate(new TwoLineDelegate(TwoLineDelegate::Layout::Inline, list));
    list->setModel(new Platform::Mvvm::ListModelAdapter(
        m->LeftOut(),
        [m](int row, int role) -> QVariant {
            const auto& skip = m->LeftOut()[row];
            if (role == Qt::DisplayRole)
                return skip.Name;
            if (role == TwoLineDelegate::DetailRole)
                return skip.Reason;
            return {};
        },
        list));
    stack->addWidget(list);
    binder->Visible(section, *m, "HasLeftOut", [m] { return m->HasLeftOut(); });
    return section;
}

QLayout* Bottom(QWidget* parent, Binder* binder, Model* m, std::function<void()> onSave, std::function<void()> onCancel)
{
    auto* stack = new QVBoxLayout;
    stack->setSpacing(10);
    stack->setContentsMargins(0, 12, 0, 0);
    // A long failure (a server's message) shows a few lines and scrolls, the buttons stay put.
    auto* error = new ShortTextBox(QStringLiteral("Error"), QStringLiteral("error"), ShortTextBox::DefaultLines, parent);
    error->Bind(*binder, *m, "Error", [m] { return m->Error(); });
    stack->addWidget(error);
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    auto* later = new QCheckBox(QStringLiteral("Also compare tables added later"), parent);
    later->setObjectName(QStringLiteral("CompareNewTables"));
    later->setToolTip(QStringLiteral("On: new tables are compared too, and the ones you clear stay left out. Off: only "
                                     "the ticked tables are compared."));
    binder->TwoWay(later, *m, "CompareNewTables", [m] { return m->CompareNewTables(); },
                   [m](bool v) { m->SetCompareNewTables(v); });
    row->addWidget(later, 1, Qt::AlignVCenter);
    auto* save = Button(parent, "OnSave", QStringLiteral("Save and compare"));
    Add(save, QStringLiteral("accent"));
    auto* cancel = Button(parent, "OnCancel", QStringLiteral("Cancel"));
    for (QPushButton* button : {save, cancel}) {
        button->setStyleSheet(QStringLiteral("padding: 5px 16px;"));
        row->addWidget(button);
    }
    QObject::connect(save, &QPushButton::clicked, parent, [onSave] { onSave(); });
    QObject::connect(cancel, &QPushButton::clicked, parent, [onCancel] { onCancel(); });
    stack->addLayout(row);
    return stack;
}

} // namespace

void Build(QDialog* window, Binder* binder, Model* m, std::function<void()> onSave, std::function<void()> onCancel)
{
    auto* root = new QVBoxLayout(window);
    root->setContentsMargins(20, 20, 20, 20);
    root->setSpacing(0);
    auto* heading = Text(window, "Title", QStringLiteral("heading"), m->Title());
    heading->setContentsMargins(0, 0, 0, 12);
    root->addWidget(heading);
    root->addLayout(Sides(window, binder, m));
    root->addLayout(TableHeader(window, binder, m));
    auto* busy = new Tessary::Desktop::Views::BusyNote(window);
    busy->setObjectName(QStringLiteral("IsLoading"));
    busy->SetText(QStringLiteral("Reading the tables in both databases..."));
    busy->setContentsMargins(0, 0, 0, 6);
    binder->Visible(busy, *m, "IsLoading", [m] { return m->IsLoading(); });
    root->addWidget(busy);
    root->addWidget(TableList(window, binder, m), 1);
    root->addWidget(LeftOut(window, binder, m));
    root->addLayout(Bottom(window, binder, m, std::move(onSave), std::move(onCancel)));
}

} // namespace Tessary::Rowsmith::Desktop::Views::ComparisonSettingsParts
