// The compare of an open comparison: the password wrapper, the work on the thread pool with its
// progress posts, and the page reader the grids call.
#include "Tessary.Rowsmith.Desktop/ViewModels/ComparisonViewModel.h"

#include "Tessary.Rowsmith.Desktop/Services/RowsmithServices.h"
#include "Tessary.Rowsmith.Desktop/ViewModels/FindByName.h"
#include "Tessary.Rowsmith.Desktop/ViewModels/OnPool.h"
#include "Tessary.Rowsmith.Desktop/ViewModels/WriteOutcome.h"
#include "engine/RowsmithService.h"
#include "platform/mvvm/Background.h"
#include "platform/mvvm/UiThread.h"
#include "shell/Errors/ErrorText.h"
#include "sql-access/SqlPasswordRequiredException.h"

#include <QPointer>

namespace Tessary::Rowsmith::Desktop::ViewModels {

using Platform::Core::CancellationToken;
using Platform::Core::OperationCanceledException;

namespace {

struct CompareOutcome {
    std::shared_ptr<const DataMatch> Match;
    DataComparison Comparison;
};

// The compare keeps this many differing rows per table; the grid reads the rest a page at a time.
constexpr int RowLimit = 100;

QCoro::Task<RowPage> CancelledPage()
{
    throw OperationCanceledException();
    co_return RowPage{};
}

} // namespace

template <class T>
QCoro::Task<std::optional<T>> ComparisonViewModel::WithPasswordsAsync(const Services::SavedComparison& saved,
                                                                       std::function<QCoro::Task<T>()> work)
{
    QPointer<ComparisonViewModel> self(this);
    Services::RowsmithServices* services = &m_services;
    const QList<Sql::SqlTarget> targets{saved.Source, saved.Target};
    // A replaced comparison opens no prompt and starts no work: for it, this is a cancellation.
    const auto closed = [&self] { return !self || self->m_closed; };
    if (closed())
        throw OperationCanceledException();
    if (!co_await services->EnsurePasswordsAsync(targets, std::nullopt))
        co_return std::nullopt;
    if (closed())
        throw OperationCanceledException();
    std::optional<QString> reason;
    try {
        co_return co_await work();
    } catch (const Sql::SqlPasswordRequiredException& refused) {
        reason = refused.Message();
    }
    if (closed())
        throw OperationCanceledException();
    if (!co_await services->EnsurePasswordsAsync(targets, reason))
        co_return std::nullopt;
    if (closed())
        throw OperationCanceledException();
    co_return co_await work();
}

void ComparisonViewModel::PostProgress(QPointer<ComparisonViewModel> self, quint64 run, QString text)
{
    // Called on the worker: only posts, and the pointer is looked at only on the UI thread. The
    // post finds the object gone, a later run under way or the run ended, and then changes nothing.
    Platform::Mvvm::Ui::Post([self = std::move(self), run, text = std::move(text)] {
        if (self && self->m_run == run && self->m_isBusy)
            self->SetText(self->m_progress, text, "Progress");
    });
}

QCoro::Task<> ComparisonViewModel::CompareAsync(CancellationToken token)
{
    if (m_closed)
        co_return;
    QPointer<ComparisonViewModel> self(this);
    const Services::SavedComparison saved = m_saved;
    const quint64 run = ++m_run;
    ++m_working;
    SetBusy(true);
    SetText(m_error, std::nullopt, "Error");

    Services::RowsmithServices* services = &m_services;
    // Runs on the worker: touches no state of this object, only posts to it.
    auto job = [self, services, saved, run](CancellationToken token) {
        const auto post = [&](QString text) { PostProgress(self, run, std::move(text)); };
        auto comparer = services->CreateComparerAsync(saved, token);
        post(QStringLiteral("Reading ") + saved.Source.Database + QStringLiteral(" and ") + saved.Target.Database);
        auto match = std::make_shared<const DataMatch>(
            comparer->MatchAsync(saved.Source, saved.Target, saved.MatchOptions(), token));
        CompareOptions options;
        options.RowLimit = RowLimit;
        options.Where = saved.Where;
        const auto progress = [&](const CompareProgress& step) {
            post(QStringLiteral("Comparing ") + step.Table + QStringLiteral(" (") + QString::number(step.Done + 1)
                 + QStringLiteral(" of ") + QString::number(step.Total) + u')');
        };
        DataComparison comparison = comparer->CompareAsync(*match, std::nullopt, options, progress, token);
        return CompareOutcome{std::move(match), std::move(comparison)};
    };
    const std::function<QCoro::Task<CompareOutcome>()> work = [job, token] { return OnPool(job, token); };

    std::optional<QString> error;
    std::optional<QString> message;
    std::optional<CompareOutcome> result;
    try {
        result = co_await WithPasswordsAsync<CompareOutcome>(saved, work);
        if (!result)
            error = QStringLiteral("No password was given, so nothing was compared.");
    } catch (const OperationCanceledException&) {
        message = QStringLiteral("Cancelled. Nothing was compared.");
    } catch (...) {
        error = Tessary::Desktop::Errors::ErrorText::Short(std::current_exception());
    }
    if (!self)
        co_return;
    if (result) {
        m_match = result->Match;
        m_compared = saved;
        Show(result->Match, result->Comparison, saved);
    }
    if (error)
        SetText(m_error, error, "Error");
    if (message)
        SetText(m_message, message, "Message");
    SetBusy(false);
    SetText(m_progress, std::nullopt, "Progress");
    --m_working;
    DeleteWhenIdle();
}

QCoro::Task<RowPage> ComparisonViewModel::ReadRowsAsync(Services::SavedComparison saved, MatchPtr match, QString table,
                                                        QSet<RowState> states, int skip, int take, CancellationToken token)
{
    // Not a coroutine itself: the job owns its copies, and only OnPool's frame outlives this call.
    if (m_closed || !match)
        return CancelledPage();
    Services::RowsmithServices* services = &m_services;
    const QString* found = FindByName(saved.Where, table);
    std::optional<QString> where = found ? std::optional<QString>(*found) : std::nullopt;
    return OnPool(
        [services, saved, match, table, states, skip, take, where](CancellationToken token) {
            auto comparer = services->CreateComparerAsync(saved, token);
            return comparer->ReadRowsAsync(*match, table, states, skip, take, where, token);
        },
        std::move(token));
}

// The script and sync operations run their work through the same wrapper.
template QCoro::Task<std::optional<WriteOutcome>> ComparisonViewModel::WithPasswordsAsync<WriteOutcome>(
    const Services::SavedComparison&, std::function<QCoro::Task<WriteOutcome>()>);

} // namespace Tessary::Rowsmith::Desktop::ViewModels
