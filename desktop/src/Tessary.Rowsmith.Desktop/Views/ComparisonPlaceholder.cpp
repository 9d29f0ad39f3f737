#include "Tessary.Rowsmith.Desktop/Views/ComparisonPlaceholder.h"

#include "Tessary.Rowsmith.Desktop/ViewModels/ComparisonViewModel.h"
#include "platform/mvvm/AsyncRelayCommand.h"
#include "platform/ui/Binder.h"
#include "platform/ui/StyleClass.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace Tessary::Rowsmith::Desktop::Views {

ComparisonPlaceholder::ComparisonPlaceholder(ViewModels::ComparisonViewModel* model, QWidget* parent)
    : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("ComparisonPlaceholder"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* binder = new Platform::Ui::Binder(this);
    const auto label = [&](const char* name, const QString& styleClass) {
        auto* text = new QLabel(this);
        text->setObjectName(QString::fromLatin1(name));
        text->setWordWrap(true);
        text->setTextFormat(Qt::PlainText);
        if (!styleClass.isEmpty())
            Platform::Ui::StyleClass::Add(text, styleClass);
        layout->addWidget(text);
        return text;
    };
    QLabel* sides = label("Sides", QStringLiteral("heading"));
    sides->setText(model->SourceDatabase() + QStringLiteral(" to ") + model->TargetDatabase());
    QLabel* detail = label("Detail", QStringLiteral("muted"));
    detail->setText(model->SourceDetail() + QStringLiteral(" to ") + model->TargetDetail());
    QPointer<ViewModels::ComparisonViewModel> m(model);
    const auto text = [m](const std::optional<QString>& (ViewModels::ComparisonViewModel::*get)() const) {
        return [m, get] { return m ? ((*m).*get)().value_or(QString()) : QString(); };
    };
    binder->Text(label("Summary", {}), *model, "Summary", text(&ViewModels::ComparisonViewModel::Summary));
    binder->Text(label("Progress", QStringLiteral("muted")), *model, "Progress", text(&ViewModels::ComparisonViewModel::Progress));
    binder->Text(label("Message", QStringLiteral("muted")), *model, "Message", text(&ViewModels::ComparisonViewModel::Message));
    binder->Text(label("Error", QStringLiteral("error")), *model, "Error", text(&ViewModels::ComparisonViewModel::Error));
    auto* buttons = new QHBoxLayout();
    auto* compare = new QPushButton(QStringLiteral("Compare"), this);
    compare->setObjectName(QStringLiteral("CompareCommand"));
    binder->Run(compare, model->CompareCommand());
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("CompareCancelCommand"));
    binder->Run(cancel, model->CompareCancelCommand());
    buttons->addWidget(compare);
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    layout->addStretch(1);
}

} // namespace Tessary::Rowsmith::Desktop::Views
