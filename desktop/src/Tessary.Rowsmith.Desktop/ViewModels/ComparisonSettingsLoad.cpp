// ComparisonSettingsViewModel: loading the table list, from a known match or from both databases.
#include "Tessary.Rowsmith.Desktop/ViewModels/ComparisonSettingsViewModel.h"

#include "Tessary.Rowsmith.Desktop/Services/ComparisonStore.h"
#include "Tessary.Rowsmith.Desktop/Services/RowsmithServices.h"
#include "engine/RowsmithService.h"
#include "engine/TableMatcher.h"
#include "platform/core/Exceptions.h"
#include "platform/mvvm/Background.h"
#include "shell/Errors/ErrorText.h"

#include <QPointer>

namespace Tessary::Rowsmith::Desktop::ViewModels {

using Platform::Core::CancellationToken;
using Platform::Core::OperationCanceledException;

QString ComparisonSettingsViewModel::SameDatabaseText(const QString& ending) const
{
    return QStringLiteral("The source and target are both ") + m_source->Database + QStringLiteral(" on ") +
           m_source->Server + QStringLiteral(". ") + ending;
}

QCoro::Task<> ComparisonSettingsViewModel::LoadTablesAsync(MatchPtr known)
{
    if (!m_source || !m_target)
        co_return;
    if (Services::ComparisonStore::Same(*m_source, *m_target)) {
        Close();
        m_load.reset();
        m_latest.reset();
        SetLoading(false);
        SetError(SameDatabaseText(QStringLiteral("Change one of them.")));
        co_return;
    }
    Close();
    const auto load = std::make_shared<std::stop_source>();
    m_load = load;
    m_latest.reset();
    for (TableTickViewModel* table : m_tables)
        m_ticks[table->Name()] = table->IsChecked();
    const MatchOptions patterns = m_comparison ? m_comparison->MatchOptions() : MatchOptions{};
    const auto defaultTick = TableMatcher::Keeps(MatchOptions{{}, patterns.Include, patterns.Exclude});
    // Every table that pairs is listed; the patterns only decide the ticks a table starts with.
    const Services::SavedComparison request{*m_source, *m_target, {}, {}, m_comparison ? m_comparison->Keys : KeyChoices{},
                                            {}};
    const MatchOptions options{request.Keys, {}, {}};
    SetLoading(true);
    SetError(std::nullopt);

    QPointer<ComparisonSettingsViewModel> self(this);
    const auto latest = [self, load] { return self && self->m_load == load; };
    if (!known) {
        auto ensure = m_services.EnsurePasswordsAsync(QList<Sql::SqlTarget>{request.Source, request.Target}, std::nullopt);
        bool given = false;
        std::exception_ptr failure;
        try {
            given = co_await ensure;
        } catch (...) {
            failure = std::current_exception();
        }
        if (!latest())
            co_return;
        if (failure) {
            SetError(Tessary::Desktop::Errors::ErrorText::Short(failure));
            SetLoading(false);
            co_return;
        }
        if (!given) {
            SetError(QStringLiteral("No password was given, so the tables were not read."));
            SetLoading(false);
            co_return;
        }
    }

    // Everything the await touches lives out here, outside the try block (see PickDatabaseWork.cpp).
    Services::RowsmithServices* services = &m_services;
    auto read = Platform::Mvvm::Background::Run(
        [services, known, request, options](CancellationToken token) -> MatchPtr {
            if (known) {
                auto copy = std::make_shared<DataMatch>(*known);
                copy->Tables = TableMatcher::Match(known->SourceSchema, known->TargetSchema, options);
                return copy;
            }
            return std::make_shared<DataMatch>(
                services->CreateComparerAsync(request, token)->MatchAsync(request.Source, request.Target, options, token));
        },
        load->get_token());
    MatchPtr match;
    std::exception_ptr failure;
    bool cancelled = false;
    try {
        match = co_await read;
    } catch (const OperationCanceledException&) {
        cancelled = true;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!latest())
        co_return;
    if (load->stop_requested() || cancelled) {
        // Dropped: a newer load or the closing dialog asked it to stop.
    } else if (failure) {
        m_latest.reset();
        Show(nullptr, defaultTick);
        SetError(Tessary::Desktop::Errors::ErrorText::Short(failure));
    } else {
        m_latest = match;
        Show(&match->Tables, defaultTick);
    }
    SetLoading(false);
}

} // namespace Tessary::Rowsmith::Desktop::ViewModels
