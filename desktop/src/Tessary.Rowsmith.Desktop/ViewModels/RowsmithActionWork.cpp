// The assistant's two actions that reach the databases: the script it is shown, and the sync it
// asks the user to confirm. Everything they need of the comparison is taken before the first
// await, and the comparison is touched afterwards only through a guard: it may have been replaced.
#include "Tessary.Rowsmith.Desktop/ViewModels/RowsmithActions.h"

#include "Tessary.Rowsmith.Desktop/Services/RowsmithServices.h"
#include "Tessary.Rowsmith.Desktop/ViewModels/ComparisonViewModel.h"
#include "Tessary.Rowsmith.Desktop/ViewModels/MainViewModel.h"
#include "Tessary.Rowsmith.Desktop/ViewModels/OnPool.h"
#include "Tessary.Rowsmith.Desktop/ViewModels/TableResultViewModel.h"
#include "assistant/OneLine.h"
#include "engine/RowsmithService.h"
#include "engine/Sync/ScriptPreview.h"
#include "platform/core/Clock.h"
#include "platform/core/Exceptions.h"
#include "platform/core/InvariantNumber.h"
#include "platform/core/OrdinalText.h"
#include "platform/mvvm/AsyncRelayCommand.h"
#include "shell/Errors/ErrorText.h"

#include <QPointer>

namespace Tessary::Rowsmith::Desktop::ViewModels {

using Platform::Core::CancellationToken;
using Platform::Core::InvariantNumber::WithThousands;

namespace {

constexpr qint32 ScriptLimit = 12288;

QString TrimEnd(QString text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    text.truncate(end);
    return text;
}

QString ScriptText(const ScriptPreview& preview)
{
    const QString crlf = QStringLiteral("\r\n");
    QString text;
    for (const TableSync& table : preview.Summary.Tables)
        text += table.Table + QStringLiteral(": ") + WithThousands(table.Inserted) + QStringLiteral(" inserted, ")
                + WithThousands(table.Updated) + QStringLiteral(" updated, ") + WithThousands(table.Deleted)
                + QStringLiteral(" deleted") + crlf;
    for (const QString& note : preview.Summary.Notes)
        text += note + crlf;
    text += crlf + QStringLiteral("```sql") + crlf + TrimEnd(preview.Text) + crlf + QStringLiteral("```") + crlf;
    if (preview.Cut)
        text += QStringLiteral("(the script is cut short here; Show sync script in the app shows the whole of it)");
    return TrimEnd(text);
}

// A script or a sync of this comparison is already under way, so a new run would not start.
bool WorkUnderWay(MainViewModel& main, ComparisonViewModel& comparison)
{
    return main.SyncCommand()->IsRunning() || comparison.SyncCommand()->IsRunning()
        || comparison.ShowScriptCommand()->IsRunning() || comparison.SaveScriptCommand()->IsRunning()
        || comparison.IsSyncing();
}

QString Answer(const SyncOutcome& outcome)
{
    switch (outcome.What) {
    case SyncOutcome::Kind::Synced: {
        QString text = outcome.Message.value_or(QStringLiteral("Synced."));
        if (outcome.CompareError)
            text += QStringLiteral(" The compare afterwards failed: ") + *outcome.CompareError;
        return text;
    }
    case SyncOutcome::Kind::Unconfirmed: {
        // Neither synced nor not: the user must compare to know.
        QString text = outcome.Message.value_or(SyncOutcome::UnconfirmedText());
        if (outcome.CompareError)
            text += QStringLiteral(" The compare afterwards failed: ") + *outcome.CompareError;
        return text;
    }
    case SyncOutcome::Kind::Failed:
        return QStringLiteral("Not synced: ") + outcome.Error.value_or(QStringLiteral("the sync did not finish."));
    case SyncOutcome::Kind::Cancelled:
        return QStringLiteral("Not synced: ") + outcome.Message.value_or(QStringLiteral("Cancelled. Nothing was changed."));
    case SyncOutcome::Kind::NoPassword:
        return QStringLiteral("Not synced: a SQL login's password is needed, and the user did not give it.");
    case SyncOutcome::Kind::NotConfirmed:
        break;
    }
    return QStringLiteral("Not synced: the user closed the Sync window without syncing.");
}

} // namespace

QCoro::Task<QString> RowsmithActions::WriteScriptAsync(Services::RowsmithServices& services, ComparisonViewModel& comparison,
                                                       std::optional<QString> name, CancellationToken cancellation)
{
    const ComparisonViewModel::MatchPtr match = comparison.Match();
    if (!match)
        co_return NotCompared(comparison);
    QStringList tables;
    if (name) {
        const TableResultViewModel* table = Find(comparison, *name);
        if (!table)
            co_return NotFound(comparison, *name);
        tables.append(table->Name());
    } else {
        for (const TableResultViewModel* table : comparison.Tables())
            if (table->IsChecked() && table->CanSync())
                tables.append(table->Name());
    }
    if (tables.isEmpty())
        co_return QStringLiteral(
            "No table is ticked for the sync, so there is nothing to script. Name a table, or ask the user to tick one.");

    const Services::SavedComparison saved = comparison.Saved();
    Rowsmith::SyncOptions options;
    options.DisableTriggers = !comparison.FireTriggers();
    options.Where = saved.Where;
    const QList<Sql::SqlTarget> sides{saved.Source, saved.Target};
    try {
        const bool given = co_await services.EnsurePasswordsAsync(sides, std::nullopt);
        if (!given)
            co_return QStringLiteral("Not written: a SQL login's password is needed, and the user did not give it.");
        const QDateTime now = Platform::Core::Clock::System().Now();
        const Services::RowsmithServices* bag = &services;
        auto work = [bag, saved, match, tables, options, now](CancellationToken token) {
            const std::shared_ptr<RowsmithService> comparer = bag->CreateComparerAsync(saved, token);
            return comparer->PreviewScriptAsync(*match, tables, options, now, ScriptLimit, token);
        };
        const ScriptPreview preview = co_await OnPool(work, cancellation);
        co_return ScriptText(preview);
    } catch (const Platform::Core::OperationCanceledException&) {
        throw;
    } catch (const std::exception& failure) {
        co_return QStringLiteral("Not written: ") + Tessary::Desktop::Errors::ErrorText::Short(failure);
    }
}

QCoro::Task<QString> RowsmithActions::SyncAsync(MainViewModel& main, ComparisonViewModel& comparison, QStringList names)
{
    if (!comparison.Match())
        co_return NotCompared(comparison);
    if (names.isEmpty())
        co_return QStringLiteral("Not synced: name the tables to sync.");
    QList<TableResultViewModel*> taken;
    QStringList missing;
    QStringList unclear;
    for (const QString& name : names) {
        const TableMatch match = Resolve(comparison, name);
        if (!match.Candidates.isEmpty())
            unclear.append(Assistant::OneLine(name) + QStringLiteral(" (") + Names(match.Candidates) + u')');
        else if (match.Table && match.Table->CanSync())
            taken.append(match.Table);
        else
            missing.append(Assistant::OneLine(name));
    }
    // Refused before anything is ticked: a guess here would change tables nobody named.
    if (!unclear.isEmpty())
        co_return QStringLiteral("Not synced: ") + unclear.join(QStringLiteral(", "))
            + (unclear.size() == 1 ? QStringLiteral(" fits") : QStringLiteral(" each fit"))
            + QStringLiteral(" more than one compared table. Name each table exactly as list_tables gives it.");
    if (!missing.isEmpty())
        co_return QStringLiteral("Not synced: ") + missing.join(QStringLiteral(", "))
            + (missing.size() == 1 ? QStringLiteral(" is") : QStringLiteral(" are"))
            + QStringLiteral(" not a compared table that differs. Use list_tables for the names.");
    // Ticking now would change what the run under way shows or writes.
    if (WorkUnderWay(main, comparison))
        co_return QStringLiteral("Not synced: another sync or script is under way.");

    for (TableResultViewModel* table : comparison.Tables())
        table->SetIsChecked(taken.contains(table));

    QPointer<ComparisonViewModel> self(&comparison);
    QPointer<MainViewModel> owner(&main);
    co_await main.SyncCommand()->ExecuteAsync();
    // A comparison replaced while its Sync window was open runs nothing and records nothing.
    if (!self || self->IsClosed() || !owner || owner->Current() != self)
        co_return QStringLiteral("Not synced: the comparison was replaced before the sync ran.");
    if (!self->LastSync())
        co_return QStringLiteral("Not synced: the user closed the Sync window without syncing.");
    co_return Answer(*self->LastSync());
}

} // namespace Tessary::Rowsmith::Desktop::ViewModels
