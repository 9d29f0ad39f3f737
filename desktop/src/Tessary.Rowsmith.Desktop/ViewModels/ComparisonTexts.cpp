// The texts the script and sync operations of an open comparison show.
#include "Tessary.Rowsmith.Desktop/ViewModels/ComparisonViewModel.h"

#include "Tessary.Rowsmith.Desktop/Services/SafeName.h"
#include "engine/Sync/ScriptPreview.h"
#include "engine/Sync/SkippedRows.h"

namespace Tessary::Rowsmith::Desktop::ViewModels {

QString ComparisonViewModel::Changes(const SyncSummary& summary)
{
    qint64 deleted = 0, updated = 0, inserted = 0;
    int tables = 0;
    for (const TableSync& table : summary.Tables) {
        deleted += table.Deleted;
        updated += table.Updated;
        inserted += table.Inserted;
        if (table.Changes() > 0)
            ++tables;
    }
    const qint64 skipped = SkippedRows::In(summary.Tables);
    QString text = QString::number(deleted) + QStringLiteral(" deleted, ") + QString::number(updated)
                   + QStringLiteral(" updated and ") + QString::number(inserted) + QStringLiteral(" added in ")
                   + QString::number(tables) + (tables == 1 ? QStringLiteral(" table") : QStringLiteral(" tables"));
    if (skipped != 0)
        text += QStringLiteral(", leaving ") + SkippedRows::AsTheyAre(skipped);
    return text;
}

QString ComparisonViewModel::ScriptNote(const ScriptPreview& preview)
{
    const qint64 skipped = SkippedRows::In(preview.Summary.Tables);
    QString note = preview.Summary.Changes() != 0
                       ? QStringLiteral("Running it changes the target: ") + Changes(preview.Summary)
                             + QStringLiteral(". Nothing has changed yet.")
                   : skipped > 0 ? SkippedRows::NothingChanges(skipped)
                                 : QStringLiteral("The target already matches the source for the ticked tables, so this "
                                                  "script changes nothing.");
    if (!preview.Summary.Notes.isEmpty())
        note += u' ' + preview.Summary.Notes.join(u' ');
    if (preview.Cut)
        note += QStringLiteral(" It is too long to show in full, so only the start is shown; Save as... writes all of it.");
    return note;
}

QString ComparisonViewModel::SafeName(const QString& text)
{
    return Services::SafeName(text);
}

} // namespace Tessary::Rowsmith::Desktop::ViewModels
