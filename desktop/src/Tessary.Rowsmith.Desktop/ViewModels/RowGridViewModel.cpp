#include "Tessary.Rowsmith.Desktop/ViewModels/RowGridViewModel.h"

#include "Tessary.Rowsmith.Desktop/ViewModels/RowChoices.h"

namespace Tessary::Rowsmith::Desktop::ViewModels {

RowGridViewModel::RowGridViewModel(QStringList columns, QStringList keys, ColumnChangeCounts changes, Counts counts,
                                   QList<RowDifference> firstRows, bool more, Reader reader, RowChoices* choices,
                                   Identity identity, QObject* parent)
    : ViewModelBase(parent), m_columns(std::move(columns)), m_keys(keys.cbegin(), keys.cend()),
      m_changes(std::move(changes)), m_counts(counts), m_firstRows(std::move(firstRows)), m_more(more),
      m_reader(std::move(reader)), m_choices(choices), m_identity(std::move(identity))
{
    if (m_choices)
        m_choicesChanged = connect(m_choices, &RowChoices::PropertyChanged, this, [](std::string_view) {});
}

RowGridViewModel::~RowGridViewModel() = default;

bool RowGridViewModel::IsKey(const QString& column) const
{
    return m_keys.contains(column);
}

void RowGridViewModel::Detach()
{
    disconnect(m_choicesChanged);
}

} // namespace Tessary::Rowsmith::Desktop::ViewModels
