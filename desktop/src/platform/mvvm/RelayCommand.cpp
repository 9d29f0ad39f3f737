#include "platform/mvvm/RelayCommand.h"

#include "platform/mvvm/UnhandledFailure.h"

namespace Tessary::Platform::Mvvm {

RelayCommand::RelayCommand(Body execute, Test canExecute, QObject* parent)
    : Command(parent), m_execute(std::move(execute)), m_canExecute(std::move(canExecute))
{
}

RelayCommand::RelayCommand(std::function<void()> execute, std::function<bool()> canExecute, QObject* parent)
    : Command(parent), m_execute([execute = std::move(execute)](const QVariant&) { execute(); })
{
    if (canExecute)
        m_canExecute = [canExecute = std::move(canExecute)](const QVariant&) { return canExecute(); };
}

bool RelayCommand::CanExecute(const QVariant& parameter) const
{
    return !m_canExecute || m_canExecute(parameter);
}

void RelayCommand::Execute(const QVariant& parameter)
{
    if (!CanExecute(parameter))
        return;
    UnhandledFailure::Guard([&] { m_execute(parameter); });
}

} // namespace Tessary::Platform::Mvvm
