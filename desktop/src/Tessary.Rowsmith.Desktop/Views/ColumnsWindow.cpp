#include "Tessary.Rowsmith.Desktop/Views/ColumnsWindow.h"

#include "Tessary.Rowsmith.Desktop/ViewModels/ColumnChoiceViewModel.h"
#include "Tessary.Rowsmith.Desktop/Views/PromptParts.h"
#include "platform/ui/Binder.h"
#include "platform/ui/Dialogs.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

namespace Tessary::Rowsmith::Desktop::Views {

using ViewModels::ColumnChoiceViewModel;

ColumnsWindow::ColumnsWindow(QWidget* owner) : ColumnsWindow(QString(), {}, owner) {}

ColumnsWindow::ColumnsWindow(const QString& title, const QList<Services::ColumnChoice>& columns, QWidget* owner)
    : QDialog(owner)
{
    setWindowTitle(title);
    for (const Services::ColumnChoice& choice : columns)
        m_columns.append(new ColumnChoiceViewModel(choice, this));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(0);
    auto* top = new QVBoxLayout;
    top->setSpacing(8);
    top->setContentsMargins(0, 0, 0, 10);
    top->addWidget(PromptParts::Text(this, "Heading", QStringLiteral("heading"), title));
    top->addWidget(PromptParts::Text(this, "Explanation", QStringLiteral("muted"),
                                     QStringLiteral("Tick the columns whose values together pick out one row. Tick none "
                                                    "to use the table's own key."),
                                     12));
    layout->addLayout(top);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("ColumnScroll"));
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setMaximumHeight(460);
    auto* list = new QWidget(scroll);
    list->setObjectName(QStringLiteral("ColumnList"));
    auto* lines = new QVBoxLayout(list);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(0);
    for (ColumnChoiceViewModel* column : std::as_const(m_columns))
        lines->addWidget(Line(column, list));
    lines->addStretch(1);
    scroll->setWidget(list);
    // A scroll area asks for a fixed few lines at most; this one grows with its list up to 460.
    scroll->setMinimumHeight(std::min(list->sizeHint().height() + 2 * scroll->frameWidth(), 460));
    layout->addWidget(scroll, 1);

    QBoxLayout* buttons = PromptParts::Buttons(this);
    buttons->setContentsMargins(0, 12, 0, 0);
    layout->addLayout(buttons);
    Platform::Ui::Dialogs::FitHeightToContent(this, 460, 700);
}

// A tick bound both ways to IsChecked, the column's name in semibold, its type muted beside it.
QWidget* ColumnsWindow::Line(ColumnChoiceViewModel* column, QWidget* parent)
{
    auto* line = new QWidget(parent);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 2, 0, 2);
    row->setSpacing(8);
    auto* tick = new QCheckBox(line);
    // A button's text reads "&" as a shortcut mark; a column's name is shown as it is.
    tick->setText(QString(column->Name()).replace(QLatin1Char('&'), QLatin1String("&&")));
    QFont semibold = tick->font();
    semibold.setWeight(QFont::DemiBold);
    tick->setFont(semibold);
    row->addWidget(tick);
    QLabel* type = PromptParts::Text(line, "Type", QStringLiteral("muted"), column->Type(), 12);
    type->setWordWrap(false);
    row->addWidget(type, 0, Qt::AlignVCenter);
    row->addStretch(1);
    auto* binder = new Platform::Ui::Binder(line);
    binder->TwoWay(tick, *column, "IsChecked", [column] { return column->IsChecked(); },
                   [column](bool value) { column->SetIsChecked(value); });
    return line;
}

void ColumnsWindow::OnOk()
{
    QStringList names;
    for (const ColumnChoiceViewModel* column : std::as_const(m_columns))
        if (column->IsChecked())
            names.append(column->Name());
    m_answer = names;
    QDialog::accept();
}

void ColumnsWindow::OnCancel()
{
    m_answer.reset();
    QDialog::reject();
}

} // namespace Tessary::Rowsmith::Desktop::Views
