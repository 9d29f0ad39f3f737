#include "platform/ui/PasswordMask.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>

namespace Tessary::Platform::Ui {
namespace {

// A line edit reads its mask character when it is made and on a style change. Made under an
// application style sheet, it reads it before its own sheet counts, and setting that sheet sends
// no style change; by the time it shows it would read the right one, so it is told to then.
class RestyleOnShow : public QObject {
public:
    explicit RestyleOnShow(QLineEdit* edit) : QObject(edit) { edit->installEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            QEvent restyled(QEvent::StyleChange);
            QCoreApplication::sendEvent(watched, &restyled);
        }
        return false;
    }
};

} // namespace

void MaskWith(QLineEdit* edit, QChar character)
{
    edit->setStyleSheet(QStringLiteral("lineedit-password-character: %1;").arg(int(character.unicode())));
    edit->setEchoMode(QLineEdit::Password);
    new RestyleOnShow(edit);
}

} // namespace Tessary::Platform::Ui
