#include "Tessary.Rowsmith.Desktop/Views/TableDetailView.h"

#include "Tessary.Rowsmith.Desktop/ViewModels/TableResultViewModel.h"
#include "Tessary.Rowsmith.Desktop/Views/RowGridView.h"
#include "Tessary.Rowsmith.Desktop/Views/ShortTextBox.h"
#include "platform/mvvm/AsyncRelayCommand.h"
#include "platform/ui/Binder.h"
#include "platform/ui/ElidingLabel.h"
#include "platform/ui/PlainText.h"
#include "platform/ui/StyleClass.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace Tessary::Rowsmith::Desktop::Views {

namespace {

QLabel* Plain(const QString& text, const QString& styleClass = {})
{
    auto* label = new QLabel;
    Platform::Ui::PlainText::SetLabel(label, text);
    label->setWordWrap(true);
    if (!styleClass.isEmpty())
        Platform::Ui::StyleClass::Add(label, styleClass);
    return label;
}

} // namespace

TableDetailView::TableDetailView(ViewModels::TableResultViewModel* table, QWidget* parent) : QWidget(parent), m_table(table)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    if (!table)
        return;
    auto* binder = new Platform::Ui::Binder(this);

    auto* name = new Platform::Ui::ElidingLabel;
    name->setObjectName(QStringLiteral("Name"));
    name->SetText(table->Name());
    Platform::Ui::PlainText::SetToolTip(name, table->Name());
    Platform::Ui::StyleClass::Add(name, QStringLiteral("heading"));
    layout->addWidget(name);
    auto* counts = Plain(table->Counts());
    counts->setObjectName(QStringLiteral("Counts"));
    layout->addWidget(counts);
    if (table->Error()) {
        auto* error = new ShortTextBox(QStringLiteral("Error"), QStringLiteral("error"));
        error->SetText(table->Error());
        layout->addWidget(error);
    }
    for (const QString& detail : table->Details()) {
        auto* line = Plain(detail, QStringLiteral("muted"));
        QFont font = line->font();
        font.setPointSizeF(font.pointSizeF() * 12.0 / 13.0);
        line->setFont(font);
        layout->addWidget(line);
    }
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    for (auto [caption, objectName, tip, command] :
         {std::tuple{"Key...", "ChooseKeyCommand", "Choose the columns that match this table's rows", table->ChooseKeyCommand()},
          std::tuple{"Filter...", "ChooseFilterCommand", "Compare only the rows that meet a SQL condition, on both sides",
                     table->ChooseFilterCommand()}}) {
        auto* button = new QPushButton(QString::fromLatin1(caption));
        button->setObjectName(QString::fromLatin1(objectName));
        button->setToolTip(QString::fromLatin1(tip));
        binder->Run(button, command);
        buttons->addWidget(button);
    }
    buttons->addStretch();
    layout->addLayout(buttons);
    if (table->Grid()) {
        auto* rows = Plain(QStringLiteral("ROWS"), QStringLiteral("column"));
        rows->setContentsMargins(0, 6, 0, 0);
        layout->addWidget(rows);
        layout->addWidget(new RowGridView(table->Grid()), 1);
    } else {
        layout->addStretch(1);
    }
}

} // namespace Tessary::Rowsmith::Desktop::Views
