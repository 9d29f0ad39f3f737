#pragma once

#include "platform/mvvm/ViewModelBase.h"

#include <QVariant>

namespace Tessary::Platform::Mvvm {

// What a button or menu item runs. Observable, so that views can follow IsRunning and the like.
class Command : public ViewModelBase {
    Q_OBJECT
public:
    using ViewModelBase::ViewModelBase;

    virtual bool CanExecute(const QVariant& parameter = {}) const = 0;
    // Runs the command when it can execute; a failure goes to the unhandled-failure road.
    virtual void Execute(const QVariant& parameter = {}) = 0;

    void NotifyCanExecuteChanged() { emit CanExecuteChanged(); }

signals:
    void CanExecuteChanged();
};

} // namespace Tessary::Platform::Mvvm
