// Running a script or sync operation, its options, and showing, saving and opening the script.
#include "Tessary.Rowsmith.Desktop/ViewModels/ComparisonViewModel.h"

#include "Tessary.Rowsmith.Desktop/Services/IRowsmithWindows.h"
#include "Tessary.Rowsmith.Desktop/Services/RowsmithServices.h"
#include "Tessary.Rowsmith.Desktop/ViewModels/OnPool.h"
#include "Tessary.Rowsmith.Desktop/ViewModels/RowChoices.h"
#include "Tessary.Rowsmith.Desktop/ViewModels/WriteOutcome.h"
#include "engine/RowsmithService.h"
#include "engine/Sync/SkippedRows.h"
#include "platform/core/Exceptions.h"
#include "platform/mvvm/AsyncRelayCommand.h"
#include "platform/mvvm/UiThread.h"
#include "shell/Errors/ErrorText.h"


namespace Tessary::Rowsmith::Desktop::ViewModels {

using Platform::Core::CancellationToken;
using Platform::Core::OperationCanceledException;
using Services::ScriptAction;

namespace {

// The preview shows at most this many characters; Save as... writes the whole script.
constexpr qint32 PreviewLimit = 1'000'000;

} // namespace

QCoro::Task<> ComparisonViewModel::RunAsync(std::function<QCoro::Task<>()> work, QString step)
{
    QPointer<ComparisonViewModel> self(this);
    const Working working(this);
    SetBusy(true);
    SetText(m_error, std::nullopt, "Error");
    SetText(m_message, std::nullopt, "Message");
    SetText(m_progress, step, "Progress");
    std::optional<QString> error;
    std::optional<QString> message;
    try {
        co_await work();
    } catch (const OperationCanceledException&) {
        message = QStringLiteral("Cancelled. Nothing was changed.");
    } catch (...) {
        error = Tessary::Desktop::Errors::ErrorText::Short(std::current_exception());
    }
    if (!self)
        co_return;
    if (error)
        SetText(m_error, error, "Error");
    if (message)
        SetText(m_message, message, "Message");
    SetBusy(false);
    SetText(m_progress, std::nullopt, "Progress");
}

Rowsmith::SyncOptions ComparisonViewModel::SyncOptions(const QString& verb)
{
    Rowsmith::SyncOptions options;
    for (const auto& [table, choices] : m_choices)
        if (!choices->IsDefault())
            options.Choices.Set(table, choices->ToChoice());
    options.DisableTriggers = !m_fireTriggers;
    options.Where = m_compared ? m_compared->Where : m_saved.Where;
    // Called on the worker: only posts; a post that finds the object gone or idle changes nothing.
    QPointer<ComparisonViewModel> self(this);
    options.Progress = [self, verb](const SyncProgress& step) {
        Platform::Mvvm::Ui::Post([self, text = step.Describe(verb)] {
            if (self && self->m_isBusy)
                self->SetText(self->m_progress, text, "Progress");
        });
    };
    return options;
}

QCoro::Task<std::optional<WriteOutcome>> ComparisonViewModel::WriteAsync(Job job, CancellationToken token)
{
    Services::RowsmithServices* services = &m_services;
    const Services::SavedComparison saved = m_saved;
    // The pool holds its own copies: the comparison, the job and what the job captured.
    const std::function<QCoro::Task<WriteOutcome>()> work = [services, saved, job, token] {
        const auto onPool = [services, saved, job](CancellationToken token) {
            const auto comparer = services->CreateComparerAsync(saved, token);
            return job(*comparer, token);
        };
        return OnPool(onPool, token);
    };
    co_return co_await WithPasswordsAsync<WriteOutcome>(saved, work);
}

QCoro::Task<> ComparisonViewModel::ShowScriptAsync(CancellationToken token)
{
    const QStringList tables = Ticked();
    const MatchPtr match = m_match;
    if (m_closed || !match)
        co_return;
    QPointer<ComparisonViewModel> self(this);
    const Working working(this);
    std::optional<ScriptPreview> preview;
    const std::function<QCoro::Task<>()> work = [this, &preview, tables, match, token]() -> QCoro::Task<> {
        const Rowsmith::SyncOptions options = SyncOptions(QStringLiteral("Writing"));
        const QDateTime now = m_clock->Now();
        const Job job = [match, tables, options, now](Rowsmith::RowsmithService& comparer, CancellationToken token) {
            return WriteOutcome{comparer.PreviewScriptAsync(*match, tables, options, now, PreviewLimit, token)};
        };
        const std::optional<WriteOutcome> outcome = co_await WriteAsync(job, token);
        if (outcome)
            preview = outcome->Preview;
    };
    const QString step = QStringLiteral("Making the sync script");
    co_await RunAsync(work, step);
    if (!self || self->m_closed || !preview)
        co_return;
    const QString title = QStringLiteral("Sync script for ") + m_saved.Name();
    const QString note = ScriptNote(*preview);
    const ScriptAction action = co_await m_services.Windows().ShowScriptAsync(title, note, preview->Text);
    if (!self || self->m_closed)
        co_return;
    if (action == ScriptAction::Save)
        co_await SaveScriptCommand()->ExecuteAsync();
    else if (action == ScriptAction::Sync)
        co_await SyncCommand()->ExecuteAsync();
}

QCoro::Task<> ComparisonViewModel::SaveScriptAsync(CancellationToken token)
{
    if (m_closed)
        co_return;
    QPointer<ComparisonViewModel> self(this);
    const Working working(this);
    const QStringList tables = Ticked();
    const QString suggested =
        SafeName(m_saved.Source.Database + QStringLiteral("-to-") + m_saved.Target.Database + QStringLiteral("-sync.sql"));
    const std::optional<QString> path = co_await m_services.Windows().PickSaveScriptAsync(suggested);
    if (!self || self->m_closed || !path || !m_match)
        co_return;
    const MatchPtr match = m_match;
    const std::function<QCoro::Task<>()> work = [this, self, path = *path, tables, match, token]() -> QCoro::Task<> {
        const Rowsmith::SyncOptions options = SyncOptions(QStringLiteral("Writing"));
        const QDateTime now = m_clock->Now();
        const Job job = [match, tables, options, path, now](Rowsmith::RowsmithService& comparer, CancellationToken token) {
            return WriteOutcome{std::nullopt, comparer.WriteScriptAsync(*match, tables, options, path, now, token)};
        };
        const std::optional<WriteOutcome> outcome = co_await WriteAsync(job, token);
        if (!outcome || !self)
            co_return;
        SetScriptPath(path);
        const SyncSummary& summary = *outcome->Summary;
        const qint64 skipped = SkippedRows::In(summary.Tables);
        SetText(m_message,
                summary.Changes() != 0
                    ? QStringLiteral("Wrote the sync script to ") + path + QStringLiteral(": ") + Changes(summary) + u'.'
                : skipped > 0 ? QStringLiteral("The script in ") + path + QStringLiteral(" changes nothing: your choices leave ")
                                    + SkippedRows::AsTheyAre(skipped) + u'.'
                              : QStringLiteral("The target already matches the source, so the script in ") + path
                                    + QStringLiteral(" changes nothing."),
                "Message");
    };
    const QString step = QStringLiteral("Writing the sync script");
    co_await RunAsync(work, step);
}

QCoro::Task<> ComparisonViewModel::OpenScriptAsync()
{
    if (m_closed || !m_scriptPath)
        co_return;
    QPointer<ComparisonViewModel> self(this);
    const Working working(this);
    co_await m_services.Windows().OpenFileAsync(*m_scriptPath);
}

} // namespace Tessary::Rowsmith::Desktop::ViewModels
