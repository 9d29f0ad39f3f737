#include "shell/Assistant/ViewModels/AssistantViewModel.h"

namespace Tessary::Desktop::ViewModels {

AssistantViewModel::AssistantViewModel(Assistant::AssistantService* service, ContextFunction context, CopyFunctionType copy,
                                       std::optional<Assistant::AssistantActions> actions, QObject* parent)
    : ViewModelBase(parent), m_service(service), m_context(std::move(context)), m_copy(std::move(copy)),
      m_actions(std::move(actions))
{
}

void AssistantViewModel::SetCopyFunction(CopyFunctionType copy)
{
    // Functions have no equality: every set is a change.
    OnPropertyChanging("CopyFunction");
    m_copy = std::move(copy);
    OnPropertyChanged("CopyFunction");
}

} // namespace Tessary::Desktop::ViewModels
