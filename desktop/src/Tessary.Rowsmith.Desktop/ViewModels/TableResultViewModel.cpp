#include "Tessary.Rowsmith.Desktop/ViewModels/TableResultViewModel.h"

#include "Tessary.Rowsmith.Desktop/ViewModels/RowChoices.h"
#include "Tessary.Rowsmith.Desktop/ViewModels/RowGridViewModel.h"
#include "platform/core/InvariantNumber.h"
#include "platform/mvvm/AsyncRelayCommand.h"

#include <algorithm>

namespace Tessary::Rowsmith::Desktop::ViewModels {

using Platform::Core::InvariantNumber::WithThousands;
using Platform::Mvvm::AsyncRelayCommand;

TableResultViewModel::TableResultViewModel(QString name, qint64 same, qint64 different, qint64 onlyInSource,
                                           qint64 onlyInTarget, std::optional<QString> error, QStringList details,
                                           RowGridViewModel* grid, RowChoices* choices, Choose chooseKey,
                                           Choose chooseFilter, CanChooseTest canChoose, QObject* parent)
    : ViewModelBase(parent), m_name(std::move(name)), m_same(same), m_different(different),
      m_onlyInSource(onlyInSource), m_onlyInTarget(onlyInTarget), m_error(std::move(error)),
      m_details(std::move(details)), m_grid(grid), m_choices(choices)
{
    if (m_grid)
        m_grid->setParent(this);
    m_isChecked = CanSync();
    const QString table = m_name;
    m_chooseKeyCommand = new AsyncRelayCommand(
        std::function<QCoro::Task<>()>([chooseKey, table] { return chooseKey(table); }), canChoose, this);
    m_chooseFilterCommand = new AsyncRelayCommand(
        std::function<QCoro::Task<>()>([chooseFilter, table] { return chooseFilter(table); }), canChoose, this);
}

bool TableResultViewModel::CanSync() const
{
    return !m_error && m_different + m_onlyInSource + m_onlyInTarget > 0;
}

QString TableResultViewModel::Result() const
{
    if (m_error)
        return QStringLiteral("failed");
    return CanSync() ? QStringLiteral("differs") : QStringLiteral("same");
}

QString TableResultViewModel::Counts() const
{
    if (m_error)
        return QStringLiteral("Could not be compared.");
    return WithThousands(m_same) + QStringLiteral(" same, ") + WithThousands(m_different) + QStringLiteral(" different, ")
        + WithThousands(m_onlyInSource) + QStringLiteral(" only in source, ") + WithThousands(m_onlyInTarget)
        + QStringLiteral(" only in target");
}

qint64 TableResultViewModel::Changes() const
{
    if (!m_choices)
        return m_onlyInSource + m_different + m_onlyInTarget;
    qint64 rows = 0;
    if (m_choices->Insert())
        rows += m_onlyInSource;
    if (m_choices->Update())
        rows += m_different;
    if (m_choices->Delete())
        rows += m_onlyInTarget;
    return std::max<qint64>(0, rows - m_choices->SkipCount());
}

} // namespace Tessary::Rowsmith::Desktop::ViewModels
