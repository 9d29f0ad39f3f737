#include "Tessary.Rowsmith.Desktop/Views/TextWindow.h"

#include "Tessary.Rowsmith.Desktop/Views/PromptParts.h"
#include "platform/ui/Dialogs.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace Tessary::Rowsmith::Desktop::Views {

TextWindow::TextWindow(const QString& title, const QString& prompt, const QString& value, QWidget* owner)
    : QDialog(owner), m_value(new QLineEdit(this))
{
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(10);
    layout->addWidget(PromptParts::Text(this, "Heading", QStringLiteral("heading"), title));
    layout->addWidget(PromptParts::Text(this, "Prompt", QStringLiteral("muted"), prompt));
    m_value->setObjectName(QStringLiteral("ValueBox"));
    m_value->setText(value);
    layout->addWidget(m_value);
    layout->addLayout(PromptParts::Buttons(this));
    Platform::Ui::Dialogs::FitHeightToContent(this, 520);
}

void TextWindow::OnOk()
{
    m_answer = m_value->text();
    QDialog::accept();
}

void TextWindow::OnCancel()
{
    m_answer.reset();
    QDialog::reject();
}

void TextWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Typing replaces the value given.
    m_value->setFocus(Qt::OtherFocusReason);
    m_value->selectAll();
}

} // namespace Tessary::Rowsmith::Desktop::Views
