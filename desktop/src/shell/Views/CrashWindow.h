#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace Tessary::Desktop::Views {

// Shows a crash report with buttons to copy it, write to support and open the logs folder.
class CrashWindow : public QDialog {
    Q_OBJECT
public:
    CrashWindow(const QString& title, const QString& details, bool lastTime, QWidget* owner = nullptr);

    // The support mail's subject: the title, the three-part version when there is one, " crash".
    static QString MailSubject(const QString& title);

private:
    void CopyDetails();

    QPlainTextEdit* m_details;
    QLabel* m_status;
    QString m_subject;
};

} // namespace Tessary::Desktop::Views
