#include "Tessary.Rowsmith.Desktop/Views/ComparisonView.h"

#include "Tessary.Rowsmith.Desktop/ViewModels/ComparisonViewModel.h"
#include "Tessary.Rowsmith.Desktop/ViewModels/MainViewModel.h"
#include "Tessary.Rowsmith.Desktop/ViewModels/SkipViewModel.h"
#include "Tessary.Rowsmith.Desktop/ViewModels/TableResultViewModel.h"
#include "Tessary.Rowsmith.Desktop/Views/TableDetailView.h"
#include "Tessary.Rowsmith.Desktop/Views/TableResultDelegate.h"
#include "platform/mvvm/AsyncRelayCommand.h"
#include "platform/mvvm/ListModelAdapter.h"
#include "platform/ui/Binder.h"
#include "platform/ui/ContentHost.h"
#include "platform/ui/ElidingLabel.h"
#include "platform/ui/PlainText.h"
#include "platform/ui/StyleClass.h"
#include "shell/Styles/ThemeBrushes.h"
#include "shell/Themes/ThemePalettes.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QVBoxLayout>

namespace Tessary::Rowsmith::Desktop::Views {

using Platform::Ui::StyleClass::Add;
using ViewModels::ComparisonViewModel;
using ViewModels::TableResultViewModel;

namespace {

QLabel* Label(const QString& text, const QString& styleClass = {})
{
    auto* label = new QLabel;
    Platform::Ui::PlainText::SetLabel(label, text);
    if (!styleClass.isEmpty())
        Add(label, styleClass);
    return label;
}

} // namespace

ComparisonView::ComparisonView(ComparisonViewModel* comparison, QWidget* parent) : QWidget(parent), m_comparison(comparison)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    if (!comparison)
        return;
    // Below the least the pane needs (five rows of the grid, its narrowest columns) it scrolls as
    // a whole; above it, everything fits the window.
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("PaneScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* binder = new Platform::Ui::Binder(this);
    layout->addWidget(BuildTop(binder));
    m_split = new QSplitter(Qt::Horizontal);
    m_split->setObjectName(QStringLiteral("GridSplitter"));
    m_split->setHandleWidth(12);
    m_split->setChildrenCollapsible(false);
    // Each side's least width is fixed, so nothing it shows (a new table, a new compare) can move
    // the splitter from where the user put it.
    for (auto [side, least] : {std::pair{BuildTableList(binder), 150}, std::pair{BuildDetail(binder), 230}}) {
        side->setMinimumWidth(least);
        side->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        m_split->addWidget(side);
    }
    m_split->setStretchFactor(1, 1);
    // Until the user moves it, the table list takes a third of the pane, at most 320.
    connect(m_split, &QSplitter::splitterMoved, this, [this] { m_splitPlaced = true; });
    m_split->installEventFilter(this);
    layout->addWidget(m_split, 1);
    scroll->setWidget(content);
    ApplyBrushes();
}

QWidget* ComparisonView::BuildTableList(Platform::Ui::Binder* binder)
{
    ComparisonViewModel* vm = m_comparison;
    auto* panel = new QWidget;
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 0, 0, 0);

    auto* head = new QHBoxLayout;
    head->setContentsMargins(12, 0, 0, 6);
    head->setSpacing(8);
    auto* all = new QCheckBox;
    all->setObjectName(QStringLiteral("AllTicked"));
    all->setToolTip(QStringLiteral("Tick or clear every table that can be synced"));
    binder->TriState(all, *vm, "AllTicked", [vm] { return vm->AllTicked(); }, [vm](bool v) { vm->SetAllTicked(v); });
    binder->Enabled(all, *vm, "CanTickAll", [vm] { return vm->CanTickAll(); });
    head->addWidget(all);
    head->addWidget(Label(QStringLiteral("TABLES"), QStringLiteral("column")));
    head->addStretch();
    grid->addLayout(head, 0, 0);

    m_tables = new QListView;
    m_tables->setObjectName(QStringLiteral("Tables"));
    m_tables->setUniformItemSizes(false);
    // Each entry wraps to the list's width: the list never scrolls sideways.
    m_tables->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_tables->setResizeMode(QListView::Adjust);
    m_tables->setItemDelegate(new TableResultDelegate(m_tables));
    auto& tables = vm->Tables();
    auto* model = new Platform::Mvvm::ListModelAdapter(
        tables,
        [&tables](int row, int role) -> QVariant {
            const TableResultViewModel* table = tables[row];
            switch (role) {
            case Qt::DisplayRole:
                return table->Name();
            case Qt::CheckStateRole:
                return table->IsChecked() ? Qt::Checked : Qt::Unchecked;
            case TableResultDelegate::ResultRole:
                return table->Result();
            case TableResultDelegate::CountsRole:
                return table->Counts();
            case TableResultDelegate::CanTickRole:
                return table->CanSync();
            case Qt::ToolTipRole:
                return QStringLiteral("Tick to include this table in the sync");
            default:
                return {};
            }
        },
        m_tables);
    // A failed table stays selectable; only its tick is off.
    model->SetFlags([](int) { return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable; });
    model->SetEdit([&tables](int row, const QVariant& value, int role) {
        if (role != Qt::CheckStateRole || !tables[row]->CanSync())
            return false;
        tables[row]->SetIsChecked(value.toInt() == Qt::Checked);
        return true;
    });
    model->WatchItems([&tables](int row) -> Platform::Mvvm::ViewModelBase* { return tables[row]; });
    m_tables->setModel(model);
    binder->Selection(m_tables, *vm, "SelectedTable", [vm] { return static_cast<int>(vm->Tables().IndexOf(vm->SelectedTable())); },
                      [vm](int row) { vm->SetSelectedTable(row >= 0 && row < vm->Tables().Count() ? vm->Tables()[row] : nullptr); });
    grid->addWidget(m_tables, 1, 0);
    auto* none = Label(QStringLiteral("No table differs."), QStringLiteral("muted"));
    none->setObjectName(QStringLiteral("NothingDiffers"));
    none->setAlignment(Qt::AlignCenter);
    binder->Visible(none, *vm, "NothingDiffers", [vm] { return vm->NothingDiffers(); });
    grid->addWidget(none, 1, 0);
    grid->setRowStretch(1, 1);

    auto* leftOut = new QWidget;
    leftOut->setObjectName(QStringLiteral("HasSkipped"));
    auto* leftOutLayout = new QVBoxLayout(leftOut);
    leftOutLayout->setContentsMargins(0, 12, 0, 0);
    leftOutLayout->setSpacing(6);
    leftOutLayout->addWidget(Label(QStringLiteral("LEFT OUT"), QStringLiteral("column")));
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("Skipped"));
    scroll->setMaximumHeight(220);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* rows = new QWidget;
    m_leftOut = new QVBoxLayout(rows);
    m_leftOut->setContentsMargins(0, 0, 0, 0);
    m_leftOut->setSpacing(0);
    scroll->setWidget(rows);
    leftOutLayout->addWidget(scroll);
    binder->Visible(leftOut, *vm, "HasSkipped", [vm] { return vm->HasSkipped(); });
    grid->addWidget(leftOut, 2, 0);
    connect(&vm->Skipped(), &Platform::Mvvm::ObservableListBase::Reset, this, [this] { RebuildLeftOut(); });
    RebuildLeftOut();
    return panel;
}

void ComparisonView::RebuildLeftOut()
{
    while (QLayoutItem* item = m_leftOut->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (!m_comparison)
        return;
    for (ViewModels::SkipViewModel* skip : m_comparison->Skipped()) {
        auto* row = new QFrame;
        Add(row, QStringLiteral("row"));
        auto* line = new QGridLayout(row);
        line->setHorizontalSpacing(8);
        auto* name = new Platform::Ui::ElidingLabel;
        name->SetText(skip->Name());
        Platform::Ui::PlainText::SetToolTip(name, skip->Name());
        QFont bold = name->font();
        bold.setWeight(QFont::DemiBold);
        name->setFont(bold);
        line->addWidget(name, 0, 0);
        auto* reason = Label(skip->Reason(), QStringLiteral("muted"));
        reason->setWordWrap(true);
        line->addWidget(reason, 1, 0);
        if (skip->CanChooseKey()) {
            auto* choose = new QPushButton(QStringLiteral("Choose key..."));
            choose->setObjectName(QStringLiteral("ChooseKeyCommand"));
            auto* binder = new Platform::Ui::Binder(choose);
            binder->Run(choose, skip->ChooseKeyCommand());
            line->addWidget(choose, 0, 1, 2, 1, Qt::AlignTop);
        }
        line->setColumnStretch(0, 1);
        m_leftOut->addWidget(row);
    }
    m_leftOut->addStretch();
}

QWidget* ComparisonView::BuildDetail(Platform::Ui::Binder* binder)
{
    ComparisonViewModel* vm = m_comparison;
    auto* panel = new QWidget;
    auto* stack = new QGridLayout(panel);
    stack->setContentsMargins(0, 0, 0, 0);
    auto* hint = Label(QStringLiteral("Pick a table to see how it differs."), QStringLiteral("muted"));
    hint->setObjectName(QStringLiteral("ShowsPickHint"));
    hint->setAlignment(Qt::AlignCenter);
    binder->Visible(hint, *vm, "ShowsPickHint", [vm] { return vm->ShowsPickHint(); });
    stack->addWidget(hint, 0, 0);
    m_detail = new Platform::Ui::ContentHost;
    m_detail->setObjectName(QStringLiteral("SelectedTable"));
    stack->addWidget(m_detail, 0, 0);
    binder->Watch(*vm, "SelectedTable", [this] {
        if (m_comparison)
            m_detail->SetContent(m_comparison->SelectedTable() ? new TableDetailView(m_comparison->SelectedTable()) : nullptr);
    });
    return panel;
}

bool ComparisonView::OnSidesDoubleTapped()
{
    QWidget* top = window();
    auto* main = top ? qobject_cast<ViewModels::MainViewModel*>(top->property("MainViewModel").value<QObject*>()) : nullptr;
    if (!main || !main->EditComparisonCommand()->CanExecute())
        return false;
    main->EditComparisonCommand()->Execute();
    return true;
}

bool ComparisonView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_split && event->type() == QEvent::Resize && !m_splitPlaced) {
        const int total = m_split->width() - m_split->handleWidth();
        const int list = std::clamp(total / 3, m_split->widget(0)->minimumWidth(), 320);
        m_split->setSizes({list, total - list});
    }
    if (event->type() == QEvent::MouseButtonDblClick && watched == m_sides && OnSidesDoubleTapped())
        return true;
    return QWidget::eventFilter(watched, event);
}

void ComparisonView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        ApplyBrushes();
}

void ComparisonView::ApplyBrushes()
{
    if (!m_source)
        return;
    const auto brushes = Tessary::Desktop::Themes::ThemePalettes::IsDark(palette()) ? Tessary::Desktop::Styles::ThemeBrushes::Dark()
                                                                                    : Tessary::Desktop::Styles::ThemeBrushes::Light();
    const QString card = QStringLiteral("QFrame#%1 { background: %2; border: none; border-left: 4px solid %3; border-radius: 4px; }");
    const QString sheet = card.arg(QStringLiteral("SourceCard"), brushes.ChromeMediumLow.name(QColor::HexArgb), brushes.Accent.name(QColor::HexArgb))
        + card.arg(QStringLiteral("TargetCard"), brushes.ChromeMediumLow.name(QColor::HexArgb), QStringLiteral("#FFD9A300"));
    if (m_sides->styleSheet() != sheet)
        m_sides->setStyleSheet(sheet);
}

} // namespace Tessary::Rowsmith::Desktop::Views
