#pragma once

#include "Tessary.Rowsmith.Desktop/Services/SqlPasswordAnswer.h"

#include <QDialog>
#include <optional>

class QCheckBox;

namespace Tessary::Platform::Ui {
class PasswordBox;
}

namespace Tessary::Rowsmith::Desktop::Views {

// Asks for a SQL login's password and whether to remember it. OK with an empty box keeps the
// window open; every way of closing it clears the box, so the password lives only in Answer().
class PasswordWindow : public QDialog {
    Q_OBJECT
public:
    PasswordWindow(const QString& server, const QString& user, const std::optional<QString>& reason,
                   QWidget* owner = nullptr);

    // Set by OK just before the window closes; none after Cancel, Escape or the title bar.
    const std::optional<Services::SqlPasswordAnswer>& Answer() const { return m_answer; }
    Platform::Ui::PasswordBox* Box() const { return m_box; }

    void OnOk();
    void OnCancel();
    void accept() override { OnOk(); }
    void reject() override { OnCancel(); }
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void Clear();

    Platform::Ui::PasswordBox* m_box;
    QCheckBox* m_remember;
    std::optional<Services::SqlPasswordAnswer> m_answer;
};

} // namespace Tessary::Rowsmith::Desktop::Views
