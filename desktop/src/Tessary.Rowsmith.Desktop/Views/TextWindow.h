#pragma once

#include <QDialog>
#include <optional>

class QLineEdit;

namespace Tessary::Rowsmith::Desktop::Views {

// Asks for one line of text (a row filter). OK answers the text exactly as typed, empty too;
// Cancel, Escape and the title bar answer none.
class TextWindow : public QDialog {
    Q_OBJECT
public:
    TextWindow(const QString& title, const QString& prompt, const QString& value, QWidget* owner = nullptr);

    // Set by OK just before the window closes.
    const std::optional<QString>& Answer() const { return m_answer; }

    void OnOk();
    void OnCancel();
    void accept() override { OnOk(); }
    void reject() override { OnCancel(); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLineEdit* m_value;
    std::optional<QString> m_answer;
};

} // namespace Tessary::Rowsmith::Desktop::Views
