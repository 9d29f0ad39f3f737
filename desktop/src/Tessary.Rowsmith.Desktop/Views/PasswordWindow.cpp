/*
 * Runs the password prompt from its controls to its answer. The OK button and Enter arrive at
 * accept(), Cancel and Escape at reject(), and the overrides send them to OnOk and OnCancel. Those
 * settle m_answer first and then call the QDialog version, which ends in done(), where the box is
 * emptied. The caller reads Answer() after the window has closed.
 */
#include "Tessary.Rowsmith.Desktop/Views/PasswordWindow.h"

#include "Tessary.Rowsmith.Desktop/Views/PromptParts.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/PasswordBox.h"
#include "platform/ui/StyleClass.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace Tessary::Rowsmith::Desktop::Views {

PasswordWindow::PasswordWindow(const QString& server, const QString& user, const std::optional<QString>& reason,
                               QWidget* owner)
    : QDialog(owner), m_box(new Platform::Ui::PasswordBox(this)), m_remember(new QCheckBox(this))
{
    setWindowTitle(QStringLiteral("SQL login password"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(10);
    layout->addWidget(PromptParts::Text(this, "Heading", QStringLiteral("heading"),
                                        QStringLiteral("Password for ") + user + QStringLiteral(" on ") + server));
    // A reason of spaces alone counts as none, and the hidden label then takes no room. A real
    // reason is shown untrimmed.
    const bool hasReason = reason && !reason->trimmed().isEmpty();
    QLabel* why = PromptParts::Text(this, "Reason", QStringLiteral("error"), hasReason ? *reason : QString());
    why->setVisible(hasReason);
    layout->addWidget(why);

    m_box->setObjectName(QStringLiteral("PasswordBox"));
    m_box->SetPlaceholderText(QStringLiteral("Password"));
    Platform::Ui::StyleClass::Add(m_box, QStringLiteral("revealPasswordButton"));
    layout->addWidget(m_box);
    m_remember->setObjectName(QStringLiteral("RememberBox"));
    m_remember->setText(QStringLiteral("Remember it in the system's secure store"));
    layout->addWidget(m_remember);
    layout->addWidget(PromptParts::Text(this, "Note", QStringLiteral("muted"),
                                        QStringLiteral("Tessary gives it to SQL Server only. Without Remember, it is kept "
                                                       "until the app closes. It is never written to a file or log."),
                                        12));
    layout->addLayout(PromptParts::Buttons(this));
    // Comes last because the height depends on everything added above.
    Platform::Ui::Dialogs::FitHeightToContent(this, 460);
}

void PasswordWindow::OnOk()
{
    // The text is not trimmed, since spaces can be part of a password; a single space is accepted.
    const QString password = m_box->LineEdit()->text();
    if (password.isEmpty()) {
        m_box->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The answer must be stored before accept(), whose done() clears the box. The QDialog version
    // is named because this class's accept() would call OnOk again without end.
    m_answer = Services::SqlPasswordAnswer{password, m_remember->isChecked()};
    QDialog::accept();
}

void PasswordWindow::OnCancel()
{
    // Drops an answer left from an earlier OK if the same window is shown again.
    m_answer.reset();
    QDialog::reject();
}

void PasswordWindow::done(int result)
{
    Clear();
    QDialog::done(result);
}

void PasswordWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Runs at each showing, so a reused window also starts in the password box.
    m_box->setFocus(Qt::OtherFocusReason);
}

void PasswordWindow::hideEvent(QHideEvent* event)
{
    // However the window goes (an owner that closes hides it without done()), the text goes too.
    Clear();
    QDialog::hideEvent(event);
}

void PasswordWindow::Clear()
{
    // setText, not clear(): clear() is an edit that undo would take back, setText drops the history.
    m_box->LineEdit()->setText(QString());
}

} // namespace Tessary::Rowsmith::Desktop::Views
