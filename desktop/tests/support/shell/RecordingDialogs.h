#pragma once

#include "shell/Dialogs/IDialogService.h"

#include <QList>
#include <QString>

namespace Tessary::Tests {

// Confirmations that answer from a queue (then with Default) and remember what was asked.
class RecordingDialogs : public Desktop::Dialogs::IDialogService {
public:
    struct Confirmation {
        QString Question;
        QString Detail;
        friend bool operator==(const Confirmation&, const Confirmation&) = default;
    };

    QCoro::Task<bool> ConfirmAsync(QString question, QString detail) override;

    QList<bool> Answers;
    bool Default = true;
    QList<Confirmation> Asked;
};

} // namespace Tessary::Tests
