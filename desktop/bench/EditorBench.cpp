// How long the comparison editor takes to fill a list of 5,000 tables from a known match (the
// re-pairing on the pool and the list built on the UI thread), to show it in its window up to the
// first paint, and to filter and tick all of it.

#include "Tessary.Rowsmith.Desktop/Services/ComparisonStore.h"
#include "Tessary.Rowsmith.Desktop/Services/RowsmithServices.h"
#include "Tessary.Rowsmith.Desktop/ViewModels/ComparisonSettingsViewModel.h"
#include "Tessary.Rowsmith.Desktop/Views/ComparisonSettingsWindow.h"
#include "bench/BenchSupport.h"
#include "engine/TableMatcher.h"
#include "shell/Settings/SettingsStore.h"
#include "shell/ViewModels/AccountViewModel.h"
#include "sql-access/SqlPasswords.h"
#include "support/desktop/ScriptedWindows.h"
#include "support/engine/SchemaBuilders.h"
#include "support/secrets/FakeSecretStore.h"
#include "support/shell/FakeSignIn.h"
#include "support/shell/RecordingDialogs.h"

#include <QApplication>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace {

using namespace Tessary;
using Rowsmith::Desktop::ViewModels::ComparisonSettingsViewModel;
using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point since)
{
    return Bench::Seconds(Clock::now() - since) * 1000.0;
}

// Waits, pumping the loop, until done holds; gives the milliseconds it took.
template <class Done>
double Until(Done done)
{
    const auto start = Clock::now();
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return Ms(start);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    constexpr int Tables = 5000;

    QTemporaryDir folder;
    Tests::FakeSignIn signIn;
    Desktop::Settings::SettingsStore settings(folder.filePath(QStringLiteral("desktop.json")));
    Desktop::ViewModels::AccountViewModel account(signIn, settings);
    Rowsmith::Desktop::Services::ComparisonStore store(folder.filePath(QStringLiteral("rowsmith-desktop.json")));
    Tests::RecordingDialogs dialogs;
    Rowsmith::Desktop::Testing::ScriptedWindows windows;
    Sql::SqlPasswords passwords(std::make_shared<FakeSecretStore>());
    Rowsmith::Desktop::Services::RowsmithServices services(
        [](Rowsmith::Desktop::Services::RowsmithServices::Credential) { return std::shared_ptr<Sql::ISqlService>(); },
        account, nullptr, settings, store, dialogs, windows, passwords);

    QList<Sql::Schema::TableInfo> tables;
    for (int i = 0; i < Tables; ++i)
        tables << Rowsmith::Testing::Keyed(QStringLiteral("Table%1").arg(i, 4, 10, QLatin1Char('0')));
    Rowsmith::Desktop::Services::SavedComparison saved;
    saved.Source = {QStringLiteral("srv"), QStringLiteral("src"), Sql::SqlSignIn::Windows, false, std::nullopt};
    saved.Target = {QStringLiteral("srv"), QStringLiteral("tgt"), Sql::SqlSignIn::Windows, false, std::nullopt};
    for (int i = 0; i < Tables; i += 2)
        saved.Include << QStringLiteral("dbo.Table%1").arg(i, 4, 10, QLatin1Char('0'));
    auto match = std::make_shared<Rowsmith::DataMatch>();
    match->Source = saved.Source;
    match->Target = saved.Target;
    match->SourceSchema = Rowsmith::Testing::Database(QStringLiteral("src"), tables);
    match->TargetSchema = Rowsmith::Testing::Database(QStringLiteral("tgt"), tables);
    match->Tables = Rowsmith::TableMatcher::Match(match->SourceSchema, match->TargetSchema, {});

    std::printf("Comparison editor over %d paired tables (half of them ticked by the saved patterns)\n", Tables);
    for (int round = 1; round <= 3; ++round) {
        ComparisonSettingsViewModel model(services, saved, match);
        const auto fill = Clock::now();
        auto start = model.StartAsync();
        Until([&] { return !model.IsLoading() && model.Tables().Count() == Tables; });
        const double filled = Ms(fill);

        QWidget owner;
        owner.resize(1000, 800);
        owner.show();
        auto* window = new Rowsmith::Desktop::Views::ComparisonSettingsWindow(&model, &owner);
        const auto open = Clock::now();
        window->show();
        if (!QTest::qWaitForWindowExposed(window)) {
            std::fprintf(stderr, "the window was never shown\n");
            return 1;
        }
        auto* list = window->findChild<QListView*>(QStringLiteral("Tables"));
        list->repaint();
        const double shown = Ms(open);

        const auto filter = Clock::now();
        model.SetFilter(QStringLiteral("table4"));
        list->repaint();
        const double filtered = Ms(filter);
        const auto tick = Clock::now();
        model.SetAllTicked(true);
        model.SetFilter(QString());
        model.SetAllTicked(false);
        list->repaint();
        const double ticked = Ms(tick);
        // Every table ticked and written as an include name: the pattern check's costliest case.
        model.SetAllTicked(true);
        model.SetCompareNewTables(false);
        const auto save = Clock::now();
        const bool saves = model.Save();
        const double saving = Ms(save);
        std::printf("round %d: fill %.1f ms, window to first paint %.1f ms, filter %.1f ms, tick all twice %.1f ms, "
                    "save check %.1f ms%s\n",
                    round, filled, shown, filtered, ticked, saving, saves ? "" : " (unexpected save)");
        delete window;
    }
    return 0;
}
