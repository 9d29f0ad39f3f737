// The sync of an open comparison: the dialog, the defaults it stores, and the run with its
// backup, kept copy and compare afterwards.
#include "Tessary.Rowsmith.Desktop/ViewModels/ComparisonViewModel.h"

#include "Tessary.Rowsmith.Desktop/Services/ComparisonStore.h"
#include "Tessary.Rowsmith.Desktop/Services/IRowsmithWindows.h"
#include "Tessary.Rowsmith.Desktop/Services/RowsmithServices.h"
#include "Tessary.Rowsmith.Desktop/ViewModels/SyncChoicesViewModel.h"
#include "Tessary.Rowsmith.Desktop/ViewModels/TableResultViewModel.h"
#include "Tessary.Rowsmith.Desktop/ViewModels/WriteOutcome.h"
#include "engine/RowsmithService.h"
#include "platform/core/Exceptions.h"
#include "platform/core/InvariantNumber.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>

namespace Tessary::Rowsmith::Desktop::ViewModels {

using Platform::Core::CancellationToken;

namespace {

QString Count(qint64 n, const char* one, const char* many)
{
    return QString::number(n) + u' ' + QString::fromLatin1(n == 1 ? one : many);
}

// Made on the UI thread before the run; a folder that cannot be made fails the run unchanged.
void MakeFolderFor(const QString& path)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        throw Platform::Core::IOException(QStringLiteral("Could not make the folder ") + folder
                                          + QStringLiteral(" for the copy of the sync script."));
}

} // namespace

QCoro::Task<> ComparisonViewModel::SyncAsync(CancellationToken token)
{
    const QStringList tables = Ticked();
    const MatchPtr match = m_match;
    if (m_closed || !match)
        co_return;
    QPointer<ComparisonViewModel> self(this);
    const Working working(this);
    qint64 estimate = 0;
    for (const TableResultViewModel* result : m_tables)
        if (result->IsChecked())
            estimate += result->Changes();
    const Sql::SqlTarget target = m_saved.Target;
    const QDateTime time = m_clock->Now();

    const QString title = QStringLiteral("Sync ") + target.Database + QStringLiteral(" on ") + target.Server + u'?';
    const QString detail = QStringLiteral("This changes about ") + Platform::Core::InvariantNumber::WithThousands(estimate)
                           + (estimate == 1 ? QStringLiteral(" row in ") : QStringLiteral(" rows in "))
                           + Count(tables.size(), "table", "tables") + QStringLiteral(" of ") + target.Database
                           + QStringLiteral(", in one transaction, so it all happens or none of it does.");
    const QString name = SafeName(m_saved.Source.Server + u'.' + m_saved.Source.Database + u'-' + target.Server + u'.'
                                  + target.Database + u'-' + time.toString(QStringLiteral("yyyyMMdd-HHmm"))
                                  + QStringLiteral(".sql"));
    Services::RowsmithServices* services = &m_services;
    SyncChoicesViewModel choices(services->Windows(), title, detail, RowsmithService::CanBackUp(*match),
                                 services->Comparisons().Sync(), name, m_fireTriggers);
    choices.SetTables(tables);
    co_await services->Windows().ShowSyncAsync(&choices);
    if (!self || self->m_closed)
        co_return;
    if (!choices.Confirmed()) {
        m_lastSync = SyncOutcome{SyncOutcome::Kind::NotConfirmed};
        co_return;
    }
    try {
        services->Comparisons().SaveSyncDefaults(choices.Defaults());
    } catch (const Platform::Core::IOException&) {
        // The defaults are a convenience: the sync goes on without them.
    } catch (const Platform::Core::UnauthorizedAccessException&) {
    }
    SetIsSyncing(true);
    const auto syncing = qScopeGuard([self] {
        if (self)
            self->SetIsSyncing(false);
    });
    co_await RunSyncAsync(choices, tables, target, match, time, token);
}

QCoro::Task<> ComparisonViewModel::RunSyncAsync(SyncChoicesViewModel& choices, QStringList tables, Sql::SqlTarget target,
                                                MatchPtr match, QDateTime time, CancellationToken token)
{
    QPointer<ComparisonViewModel> self(this);
    const Working working(this);
    SetFireTriggers(choices.FireTriggers());
    const std::optional<QString> keep = choices.ScriptPath();
    const bool backUp = choices.BackUp();
    const bool compareAfter = choices.CompareAfter();
    const QString step = (backUp ? QStringLiteral("Backing up ") : QStringLiteral("Syncing ")) + target.Database;

    std::optional<QString> outcome;
    bool unconfirmed = false;
    bool noPassword = false;
    const std::function<QCoro::Task<>()> work = [&]() -> QCoro::Task<> {
        if (keep)
            MakeFolderFor(*keep);
        const Rowsmith::SyncOptions options = SyncOptions(QStringLiteral("Syncing"));
        // The whole task reruns after a refused password, the backup included.
        const Job job = [match, tables, options, time, keep, backUp](Rowsmith::RowsmithService& comparer,
                                                                   CancellationToken token) {
            WriteOutcome done;
            if (backUp)
                done.BackUp = comparer.BackUpTargetAsync(*match, time, token);
            done.Summary = comparer.RunAsync(*match, tables, options, time, keep, token);
            return done;
        };
        const std::optional<WriteOutcome> result = co_await WriteAsync(job, token);
        if (!result) {
            noPassword = true;
            co_return;
        }
        const SyncSummary& summary = *result->Summary;
        unconfirmed = summary.CommitUnconfirmed;
        // Unconfirmed, the counts are what was sent, not what the target holds: the sentence alone
        // says what is known.
        QString text = unconfirmed ? SyncOutcome::UnconfirmedText()
                                   : QStringLiteral("Synced ") + target.Database + QStringLiteral(": ") + Changes(summary) + u'.';
        if (result->BackUp)
            text += QStringLiteral(" Backed it up first to ") + *result->BackUp + u'.';
        if (summary.KeptScript)
            text += QStringLiteral(" Kept its script in ") + *summary.KeptScript + u'.';
        if (!summary.Notes.isEmpty())
            text += u' ' + summary.Notes.join(u' ');
        outcome = text;
    };
    co_await RunAsync(work, step);
    if (!self)
        co_return;
    // The sync's outcome is known: the window may close and the list may change from now on, even
    // while the compare afterwards runs.
    SetIsSyncing(false);
    if (!outcome) {
        if (noPassword)
            m_lastSync = SyncOutcome{SyncOutcome::Kind::NoPassword};
        else if (m_error)
            m_lastSync = SyncOutcome{SyncOutcome::Kind::Failed, m_error};
        else
            m_lastSync = SyncOutcome{SyncOutcome::Kind::Cancelled, std::nullopt, m_message};
        co_return;
    }
    const SyncOutcome::Kind kind = unconfirmed ? SyncOutcome::Kind::Unconfirmed : SyncOutcome::Kind::Synced;
    const std::optional<QString> error = unconfirmed ? std::optional<QString>(SyncOutcome::UnconfirmedText()) : std::nullopt;
    if (!compareAfter) {
        // The unconfirmed sentence already asks for a compare.
        const QString text = unconfirmed ? *outcome : *outcome + QStringLiteral(" Compare again to see the target as it is now.");
        SetText(m_message, text, "Message");
        m_lastSync = SyncOutcome{kind, error, m_message};
        co_return;
    }
    // The sync's token: a Cancel while the commit ran, or during this compare, stops the compare
    // and leaves the sync as it ended.
    const MatchPtr before = m_match;
    co_await CompareAsync(token);
    if (!self)
        co_return;
    QString text = *outcome;
    const bool compared = m_match != before;
    if (!compared && !m_error)
        text += QStringLiteral(" The compare afterwards was cancelled, so the results shown are from before the sync: compare "
                               "again to see the target as it is now.");
    SetText(m_message, text, "Message");
    m_lastSync = SyncOutcome{kind, error, m_message, m_error};
}

} // namespace Tessary::Rowsmith::Desktop::ViewModels
