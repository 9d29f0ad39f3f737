/*
 * Makes the labels and the button row that prompts such as PasswordWindow are put together from.
 * The buttons call the dialog's virtual accept() and reject(), so a dialog that overrides these
 * decides what OK and Cancel do.
 */
#include "Tessary.Rowsmith.Desktop/Views/PromptParts.h"

#include "platform/ui/PlainText.h"
#include "platform/ui/StyleClass.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace Tessary::Rowsmith::Desktop::Views::PromptParts {

QLabel* Text(QWidget* parent, const char* name, const QString& styleClass, const QString& text, int pixelSize)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    Platform::Ui::PlainText::SetLabel(label, text);
    if (!styleClass.isEmpty())
        Platform::Ui::StyleClass::Add(label, styleClass);
    // Copies the label's current font and changes only its size, so family and weight stay.
    if (pixelSize > 0) {
        QFont font = label->font();
        font.setPixelSize(pixelSize);
        label->setFont(font);
    }
    return label;
}

QBoxLayout* Buttons(QDialog* dialog)
{
    // The row has no parent yet; the caller must add it to a layout, which then owns it. The
    // buttons already belong to the dialog.
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    row->addStretch(1);
    auto* ok = new QPushButton(QStringLiteral("OK"), dialog);
    ok->setObjectName(QStringLiteral("OnOk"));
    Platform::Ui::StyleClass::Add(ok, QStringLiteral("accent"));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
    cancel->setObjectName(QStringLiteral("OnCancel"));
    // Enter answers OK wherever the focus is, as the default button does; Cancel is a click,
    // Space on it, or Escape.
    for (QPushButton* button : {ok, cancel}) {
        button->setAutoDefault(false);
        button->setMinimumWidth(80);
    }
    // With autoDefault off, focus on Cancel does not make it the default, so Enter stays with OK.
    ok->setDefault(true);
    row->addWidget(ok);
    row->addWidget(cancel);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return row;
}

} // namespace Tessary::Rowsmith::Desktop::Views::PromptParts
