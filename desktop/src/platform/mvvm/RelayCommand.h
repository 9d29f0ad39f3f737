#pragma once

#include "platform/mvvm/Command.h"

#include <functional>

namespace Tessary::Platform::Mvvm {

// A command over a synchronous body and an optional can-execute test.
class RelayCommand : public Command {
    Q_OBJECT
public:
    using Body = std::function<void(const QVariant&)>;
    using Test = std::function<bool(const QVariant&)>;

    RelayCommand(Body execute, Test canExecute = {}, QObject* parent = nullptr);
    RelayCommand(std::function<void()> execute, std::function<bool()> canExecute = {},
                 QObject* parent = nullptr);

    bool CanExecute(const QVariant& parameter = {}) const override;
    void Execute(const QVariant& parameter = {}) override;

private:
    Body m_execute;
    Test m_canExecute;
};

} // namespace Tessary::Platform::Mvvm
