#pragma once

#include "Tessary.Rowsmith.Desktop/ViewModels/RowChoices.h"
#include "engine/RowDifference.h"
#include "engine/RowState.h"
#include "engine/TableComparison.h"
#include "platform/core/Cancellation.h"
#include "platform/core/OrdinalText.h"
#include "platform/mvvm/ViewModelBase.h"

#include <QCoro/QCoroTask>
#include <QMetaObject>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <functional>
#include <unordered_set>

namespace Tessary::Rowsmith::Desktop::ViewModels {

// The rows of one table in tabs and pages. The first page of differences is the rows the compare
// kept; later pages come through the reader. UI thread only.
class RowGridViewModel : public Platform::Mvvm::ViewModelBase {
    Q_OBJECT
public:
    // Rows of the given states: skip, take, cancellation; runs its database work off the UI thread.
    using Reader = std::function<QCoro::Task<RowPage>(QSet<RowState>, int, int, Platform::Core::CancellationToken)>;
    using Identity = std::function<QString(const RowDifference&)>;
    struct Counts {
        qint64 Same = 0;
        qint64 Different = 0;
        qint64 OnlyInSource = 0;
        qint64 OnlyInTarget = 0;
    };

    RowGridViewModel(QStringList columns, QStringList keys, ColumnChangeCounts changes, Counts counts,
                     QList<RowDifference> firstRows, bool more, Reader reader, RowChoices* choices, Identity identity,
                     QObject* parent = nullptr);
    ~RowGridViewModel() override;

    RowChoices* Choices() const { return m_choices; }
    const QStringList& ColumnNames() const { return m_columns; }
    bool IsKey(const QString& column) const;
    const ColumnChangeCounts& ColumnChanges() const { return m_changes; }
    const Counts& RowCounts() const { return m_counts; }
    const QList<RowDifference>& FirstRows() const { return m_firstRows; }
    bool FirstMore() const { return m_more; }
    const Reader& RowReader() const { return m_reader; }
    QString IdentityOf(const RowDifference& row) const { return m_identity(row); }

    // Stops following the choices, which outlive this grid.
    void Detach();

private:
    QStringList m_columns;
    std::unordered_set<QString, Platform::Core::OrdinalText::IgnoreCaseHash, Platform::Core::OrdinalText::IgnoreCaseEqual> m_keys;
    ColumnChangeCounts m_changes;
    Counts m_counts;
    QList<RowDifference> m_firstRows;
    bool m_more;
    Reader m_reader;
    QPointer<RowChoices> m_choices;
    Identity m_identity;
    QMetaObject::Connection m_choicesChanged;
};

} // namespace Tessary::Rowsmith::Desktop::ViewModels
