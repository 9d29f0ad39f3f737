#include "Tessary.Rowsmith.Desktop/ViewModels/SkipViewModel.h"

#include "platform/core/OrdinalText.h"
#include "platform/mvvm/AsyncRelayCommand.h"

namespace Tessary::Rowsmith::Desktop::ViewModels {

SkipViewModel::SkipViewModel(QString name, QString reason, std::function<QCoro::Task<>(QString table)> chooseKey,
                             std::function<bool()> canChoose, QObject* parent)
    : ViewModelBase(parent), m_name(std::move(name)), m_reason(std::move(reason))
{
    const QString table = m_name;
    m_chooseKeyCommand = new Platform::Mvvm::AsyncRelayCommand(
        std::function<QCoro::Task<>()>([chooseKey = std::move(chooseKey), table] { return chooseKey(table); }),
        std::move(canChoose), this);
}

bool SkipViewModel::CanChooseKey() const
{
    return Platform::Core::OrdinalText::ToUpper(m_reason).contains(QStringLiteral("KEY"));
}

} // namespace Tessary::Rowsmith::Desktop::ViewModels
