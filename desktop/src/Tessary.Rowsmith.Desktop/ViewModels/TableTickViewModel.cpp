#include "Tessary.Rowsmith.Desktop/ViewModels/TableTickViewModel.h"

#include "platform/core/OrdinalText.h"

namespace Tessary::Rowsmith::Desktop::ViewModels {

TableTickViewModel::TableTickViewModel(QString name, QString detail, bool isChecked, QObject* parent)
    : ViewModelBase(parent), m_name(std::move(name)), m_detail(std::move(detail)),
      m_key(Platform::Core::OrdinalText::ToUpper(m_name)), m_isChecked(isChecked)
{
}

} // namespace Tessary::Rowsmith::Desktop::ViewModels
