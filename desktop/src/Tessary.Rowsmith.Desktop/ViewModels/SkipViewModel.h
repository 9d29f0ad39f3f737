#pragma once

#include "platform/mvvm/ViewModelBase.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>

namespace Tessary::Platform::Mvvm {
class AsyncRelayCommand;
}

namespace Tessary::Rowsmith::Desktop::ViewModels {

// One table the engine left out of the compare, with the reason and a way to choose its key.
class SkipViewModel : public Platform::Mvvm::ViewModelBase {
    Q_OBJECT
public:
    SkipViewModel(QString name, QString reason, std::function<QCoro::Task<>(QString table)> chooseKey,
                  std::function<bool()> canChoose, QObject* parent = nullptr);

    const QString& Name() const { return m_name; }
    const QString& Reason() const { return m_reason; }
    // The reason speaks of a key (any case), so choosing one can help.
    bool CanChooseKey() const;
    Platform::Mvvm::AsyncRelayCommand* ChooseKeyCommand() const { return m_chooseKeyCommand; }

private:
    QString m_name;
    QString m_reason;
    Platform::Mvvm::AsyncRelayCommand* m_chooseKeyCommand;
};

} // namespace Tessary::Rowsmith::Desktop::ViewModels
