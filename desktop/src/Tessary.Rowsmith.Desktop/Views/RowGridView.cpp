#include "Tessary.Rowsmith.Desktop/Views/RowGridView.h"

#include "Tessary.Rowsmith.Desktop/ViewModels/RowGridViewModel.h"
#include "Tessary.Rowsmith.Desktop/Views/RowGridHeader.h"
#include "Tessary.Rowsmith.Desktop/Views/RowGridModel.h"
#include "Tessary.Rowsmith.Desktop/Views/RowGridTable.h"
#include "Tessary.Rowsmith.Desktop/Views/ShortTextBox.h"
#include "Tessary.Rowsmith.Desktop/Views/WrapLayout.h"
#include "platform/ui/PlainText.h"
#include "platform/mvvm/AsyncRelayCommand.h"
#include "platform/ui/Binder.h"
#include "platform/ui/StyleClass.h"
#include "shell/Views/BusyNote.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QVBoxLayout>

namespace Tessary::Rowsmith::Desktop::Views {

using ViewModels::RowChoices;
using ViewModels::RowGridViewModel;

namespace {

QCheckBox* ChoiceBox(Platform::Ui::Binder* binder, RowChoices* choices, const QString& caption, const char* name,
                     bool (RowChoices::*get)() const, void (RowChoices::*set)(bool))
{
    auto* box = new QCheckBox(caption);
    box->setObjectName(QString::fromLatin1(name));
    if (choices)
        binder->TwoWay(box, *choices, name, [choices, get] { return (choices->*get)(); },
                       [choices, set](bool value) { (choices->*set)(value); });
    return box;
}

} // namespace

RowGridView::RowGridView(RowGridViewModel* grid, QWidget* parent) : QWidget(parent), m_grid(grid)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    if (!grid)
        return;
    auto* binder = new Platform::Ui::Binder(this);

    // The choices and the paging wrap onto more lines in a narrow pane rather than widen it.
    auto* sync = new WrapLayout(0, 4);
    auto* syncLabel = new QLabel(QStringLiteral("Sync:"));
    QFont bold = syncLabel->font();
    bold.setWeight(QFont::DemiBold);
    syncLabel->setFont(bold);
    sync->addWidget(syncLabel);
    RowChoices* choices = grid->Choices();
    sync->AddGap(12);
    sync->addWidget(ChoiceBox(binder, choices, QStringLiteral("Add rows only in source"), "Insert", &RowChoices::Insert, &RowChoices::SetInsert));
    sync->AddGap(16);
    sync->addWidget(ChoiceBox(binder, choices, QStringLiteral("Update rows that differ"), "Update", &RowChoices::Update, &RowChoices::SetUpdate));
    sync->AddGap(16);
    sync->addWidget(ChoiceBox(binder, choices, QStringLiteral("Delete rows only in target"), "Delete", &RowChoices::Delete, &RowChoices::SetDelete));
    layout->addLayout(sync);

    m_tabs = new QTabBar;
    m_tabs->setObjectName(QStringLiteral("Tabs"));
    m_tabs->setExpanding(false);
    m_tabs->setDrawBase(false);
    // Cut to fit rather than scrolled: every tab stays in view, its whole label in its tip.
    m_tabs->setUsesScrollButtons(false);
    m_tabs->setElideMode(Qt::ElideRight);
    m_tabs->setStyleSheet(QStringLiteral("QTabBar::tab { font-size: 13px; padding: 4px 10px; min-height: 0px; }"));
    for (const auto* tab : grid->Tabs())
        m_tabs->setTabToolTip(m_tabs->addTab(tab->Label()), Platform::Ui::PlainText::ToolTip(tab->Label()));
    binder->Watch(*grid, "SelectedTab", [this] {
        if (m_grid) {
            const QSignalBlocker quiet(m_tabs);
            m_tabs->setCurrentIndex(static_cast<int>(m_grid->Tabs().indexOf(m_grid->SelectedTab())));
        }
    });
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        if (m_grid && index >= 0 && index < m_grid->Tabs().size())
            m_grid->SetSelectedTab(m_grid->Tabs()[index]);
    });
    layout->addWidget(m_tabs);

    QWidget* nextPage = nullptr;
    auto* paging = new WrapLayout(8, 4);
    auto* onlyChanged = new QCheckBox(QStringLiteral("Only columns that differ"));
    onlyChanged->setObjectName(QStringLiteral("OnlyChangedColumns"));
    binder->TwoWay(onlyChanged, *grid, "OnlyChangedColumns", [grid] { return grid->OnlyChangedColumns(); },
                   [grid](bool value) { grid->SetOnlyChangedColumns(value); });
    paging->addWidget(onlyChanged);
    auto* pageText = new QLabel;
    pageText->setObjectName(QStringLiteral("PageText"));
    Platform::Ui::StyleClass::Add(pageText, QStringLiteral("muted"));
    binder->Text(pageText, *grid, "PageText", [grid] { return grid->PageText(); });
    paging->AddPush();
    paging->addWidget(pageText);
    for (auto [caption, name, command] : {std::tuple{"Previous", "PreviousPageCommand", grid->PreviousPageCommand()},
                                          std::tuple{"Next", "NextPageCommand", grid->NextPageCommand()}}) {
        auto* button = new QPushButton(QString::fromLatin1(caption));
        button->setObjectName(QString::fromLatin1(name));
        binder->Run(button, command);
        paging->addWidget(button);
        nextPage = button;
    }
    layout->addLayout(paging);

    auto* busy = new Tessary::Desktop::Views::BusyNote;
    busy->setObjectName(QStringLiteral("IsLoading"));
    busy->SetText(QStringLiteral("Reading rows..."));
    binder->Visible(busy, *grid, "IsLoading", [grid] { return grid->IsLoading(); });
    layout->addWidget(busy);

    auto* error = new ShortTextBox(QStringLiteral("Error"), QStringLiteral("error"));
    error->Bind(*binder, *grid, "Error", [grid] { return grid->Error(); });
    layout->addWidget(error);

    m_model = new RowGridModel(grid, this);
    m_rows = new RowGridTable(m_model);
    m_rows->setObjectName(QStringLiteral("RowScroll"));
    m_rows->FrozenHeader()->setAccessibleName(QStringLiteral("Tick or clear every row on this page"));
    layout->addWidget(m_rows, 1);
    // Tab reaches the page's tick-all box, then the rows.
    setTabOrder(nextPage, m_rows->FrozenHeader());
    setTabOrder(m_rows->FrozenHeader(), m_rows);
}


} // namespace Tessary::Rowsmith::Desktop::Views
