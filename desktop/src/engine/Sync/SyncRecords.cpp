#include "engine/RowIds.h"
#include "engine/Sync/SyncHeader.h"
#include "engine/Sync/SyncOptions.h"
#include "engine/Sync/SyncSummary.h"
#include "sql-access/Schema/RecordText.h"

namespace Tessary::Rowsmith {

using Sql::Schema::RecordText;

namespace {

QString StageText(SyncStage stage)
{
    switch (stage) {
    case SyncStage::Reading: return QStringLiteral("Reading");
    case SyncStage::Changing: return QStringLiteral("Changing");
    }
    return QString::number(static_cast<qint32>(stage));
}

} // namespace

bool TableChoice::Allows(const TablePair& pair, const RowDifference& difference) const
{
    if (!Allows(difference.State))
        return false;
    return Skip.isEmpty() || !Skip.contains(RowIds::Of(pair, difference.Key));
}

QString TableChoice::ToString() const
{
    return RecordText(u"TableChoice")
        .Field(u"Insert", Insert).Field(u"Update", Update).Field(u"Delete", Delete)
        .Field(u"Skip", QStringLiteral("Set<String>(%1)").arg(Skip.size())).Done();
}

QString SyncOptions::ToString() const
{
    return RecordText(u"SyncOptions")
        .Field(u"DisableTriggers", DisableTriggers)
        .Field(u"Where", QStringLiteral("Map<String, String>(%1)").arg(Where.size()))
        .Field(u"Choices", QStringLiteral("Map<String, TableChoice>(%1)").arg(Choices.size()))
        .Field(u"Progress", Progress ? QStringLiteral("Callback") : QString()).Done();
}

QString SyncProgress::Describe(const QString& word) const
{
    return (Stage == SyncStage::Reading ? QStringLiteral("Reading") : word) + u' ' + Table + QStringLiteral(" (") +
           QString::number(qint64(Index) + 1) + QStringLiteral(" of ") + QString::number(Total) + u')';
}

QString SyncProgress::ToString() const
{
    return RecordText(u"SyncProgress")
        .Field(u"Stage", StageText(Stage)).Field(u"Table", Table).Field(u"Index", Index).Field(u"Total", Total).Done();
}

QString TableSync::ToString() const
{
    return RecordText(u"TableSync")
        .Field(u"Table", Table).Field(u"Deleted", Deleted).Field(u"Updated", Updated).Field(u"Inserted", Inserted)
        .Field(u"Skipped", Skipped).Field(u"Changes", Changes()).Done();
}

qint64 SyncSummary::Changes() const noexcept
{
    qint64 total = 0;
    for (const TableSync& table : Tables)
        total += table.Changes();
    return total;
}

QString SyncSummary::ToString() const
{
    return RecordText(u"SyncSummary")
        .List(u"Tables", Tables, u"TableSync").List(u"Notes", Notes, u"String").Field(u"Changes", Changes())
        .Field(u"KeptScript", KeptScript).Done();
}

QString SyncHeader::ToString() const
{
    return RecordText(u"SyncHeader")
        .Field(u"SourceServer", SourceServer).Field(u"SourceDatabase", SourceDatabase)
        .Field(u"TargetServer", TargetServer).Field(u"TargetDatabase", TargetDatabase)
        .Field(u"Made", Made.toString(Qt::ISODateWithMs)).Done();
}

} // namespace Tessary::Rowsmith
