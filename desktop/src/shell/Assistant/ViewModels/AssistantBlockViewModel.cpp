#include "shell/Assistant/ViewModels/AssistantBlockViewModel.h"

namespace Tessary::Desktop::ViewModels {

AssistantBlockViewModel::AssistantBlockViewModel(const AssistantBlock& block, QObject* parent)
    : ViewModelBase(parent), m_isCode(block.IsCode), m_language(block.Language), m_text(block.Text)
{
}

void AssistantBlockViewModel::Update(const AssistantBlock& block)
{
    if (!SetProperty(m_isCode, block.IsCode, "IsCode")) {
        OnPropertyChanging("IsCode");
        OnPropertyChanged("IsCode");
    }
    SetLanguage(block.Language);
    SetText(block.Text);
}

} // namespace Tessary::Desktop::ViewModels
