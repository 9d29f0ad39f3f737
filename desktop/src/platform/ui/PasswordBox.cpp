#include "platform/ui/PasswordBox.h"

#include "platform/ui/PasswordMask.h"
#include "platform/ui/PathIcon.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

namespace Tessary::Platform::Ui {
namespace {

const QString EyeIcon = QStringLiteral(
    "M12,5 C7,5 3,8.5 1.5,12 C3,15.5 7,19 12,19 C17,19 21,15.5 22.5,12 C21,8.5 17,5 12,5 Z "
    "M12,7.5 A4.5,4.5 0 1 0 12,16.5 A4.5,4.5 0 1 0 12,7.5 Z M12,10 A2,2 0 1 1 12,14 A2,2 0 1 1 12,10 Z");

} // namespace

PasswordBox::PasswordBox(QWidget* parent) : QWidget(parent), m_edit(new QLineEdit(this)), m_reveal(new QToolButton(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    MaskWith(m_edit, QChar(0x2022));
    m_reveal->setObjectName(QStringLiteral("revealPasswordButton"));
    m_reveal->setIcon(PathIcon::Icon(EyeIcon));
    m_reveal->setToolTip(tr("Hold to show the password"));
    m_reveal->setAccessibleName(tr("Hold to show the password"));
    m_reveal->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(m_edit, 1);
    layout->addWidget(m_reveal);
    setFocusProxy(m_edit);
    // Shown only while held, so a password is never left on screen; dragging off the button
    // releases it too.
    connect(m_reveal, &QToolButton::pressed, this, [this] { m_edit->setEchoMode(QLineEdit::Normal); });
    connect(m_reveal, &QToolButton::released, this, [this] { m_edit->setEchoMode(QLineEdit::Password); });
}

void PasswordBox::SetPlaceholderText(const QString& text)
{
    m_edit->setPlaceholderText(text);
}

bool PasswordBox::IsRevealed() const
{
    return m_edit->echoMode() == QLineEdit::Normal;
}

} // namespace Tessary::Platform::Ui
