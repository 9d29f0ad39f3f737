#include "Tessary.Rowsmith.Desktop/ViewModels/RowChoices.h"

namespace Tessary::Rowsmith::Desktop::ViewModels {

bool RowChoices::Allows(RowState state) const
{
    switch (state) {
    case RowState::Different:
        return m_update;
    case RowState::OnlyInSource:
        return m_insert;
    case RowState::OnlyInTarget:
        return m_delete;
    case RowState::Same:
        break;
    }
    return false;
}

void RowChoices::SetSkipped(const QString& id, bool skipped)
{
    const bool changed = skipped ? !m_skipped.contains(id) : m_skipped.contains(id);
    if (!changed)
        return;
    if (skipped)
        m_skipped.insert(id);
    else
        m_skipped.remove(id);
    SkippedChanged();
}

void RowChoices::ClearSkipped()
{
    if (m_skipped.isEmpty())
        return;
    m_skipped.clear();
    SkippedChanged();
}

TableChoice RowChoices::ToChoice() const
{
    return TableChoice{m_insert, m_update, m_delete, QSet<QString>(m_skipped.cbegin(), m_skipped.cend())};
}

void RowChoices::SetKind(bool& field, bool value, std::string_view name)
{
    if (field == value)
        return;
    OnPropertyChanging(name);
    field = value;
    OnPropertyChanged("IsDefault");
    OnPropertyChanged(name);
}

void RowChoices::SkippedChanged()
{
    OnPropertyChanged("SkipCount");
    OnPropertyChanged("IsDefault");
}

} // namespace Tessary::Rowsmith::Desktop::ViewModels
