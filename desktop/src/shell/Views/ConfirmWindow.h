#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace Tessary::Desktop::Views {

// A yes-or-no question with a detail line. Accepted for Yes; No, Escape, Enter (unless Yes has
// the focus) and closing the window reject.
class ConfirmWindow : public QDialog {
    Q_OBJECT
public:
    explicit ConfirmWindow(QWidget* owner = nullptr);

    void SetQuestion(const QString& question);
    void SetDetail(const QString& detail);

private:
    QLabel* m_question;
    QLabel* m_detail;
};

} // namespace Tessary::Desktop::Views
