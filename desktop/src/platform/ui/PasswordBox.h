#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

namespace Tessary::Platform::Ui {

// A text box that masks what is typed with "•", with a button "revealPasswordButton" at its
// end that shows the text only while it is held down. Bind to LineEdit().
class PasswordBox : public QWidget {
    Q_OBJECT
public:
    explicit PasswordBox(QWidget* parent = nullptr);

    QLineEdit* LineEdit() const { return m_edit; }
    QToolButton* RevealButton() const { return m_reveal; }
    void SetPlaceholderText(const QString& text);
    bool IsRevealed() const;

private:
    QLineEdit* m_edit;
    QToolButton* m_reveal;
};

} // namespace Tessary::Platform::Ui
