#pragma once

#include "Tessary.Rowsmith.Desktop/Services/ComparisonStore.h"
#include "Tessary.Rowsmith.Desktop/Services/RowsmithServices.h"
#include "Tessary.Rowsmith.Desktop/ViewModels/ComparisonSettingsViewModel.h"
#include "Tessary.Rowsmith.Desktop/ViewModels/PickDatabaseViewModel.h"
#include "engine/RowsmithService.h"
#include "engine/TableMatcher.h"
#include "platform/mvvm/AsyncRelayCommand.h"
#include "shell/Settings/SettingsStore.h"
#include "shell/ViewModels/AccountViewModel.h"
#include "sql-access/SqlPasswords.h"
#include "support/common/TemporaryFolder.h"
#include "support/desktop/ScriptedWindows.h"
#include "support/engine/FakeSql.h"
#include "support/engine/SchemaBuilders.h"
#include "support/qt/Pump.h"
#include "support/secrets/FakeSecretStore.h"
#include "support/shell/FakeSignIn.h"
#include "support/shell/RecordingDialogs.h"

#include <QHash>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>

namespace Tessary::Tests::Editor {

using Rowsmith::DataMatch;
using Rowsmith::Desktop::Services::RowsmithServices;
using Rowsmith::Desktop::Services::SavedComparison;
using Rowsmith::Desktop::ViewModels::ComparisonSettingsViewModel;
using Rowsmith::Desktop::ViewModels::PickDatabaseViewModel;
using Sql::SqlSignIn;
using Sql::SqlTarget;

inline SqlTarget Side(const QString& database, SqlSignIn signIn = SqlSignIn::Windows)
{
    return SqlTarget{QStringLiteral("srv"), database, signIn, false,
                     signIn == SqlSignIn::SqlLogin ? std::optional<QString>(QStringLiteral("sa")) : std::nullopt};
}

// Connection tests that always pass, for the picker the editor opens; nothing else is asked of it.
class PassingSql : public Sql::ISqlService {
public:
    QList<Sql::SqlDatabaseInfo> GetAzureDatabasesAsync(const std::optional<QString>&, Platform::Core::CancellationToken) override
    {
        return {};
    }
    QList<QString> GetServerDatabasesAsync(const SqlTarget&, Platform::Core::CancellationToken) override { return {}; }
    Sql::SqlConnectionReport TestAsync(const SqlTarget& target, Platform::Core::CancellationToken) override
    {
        return {target.Server, target.Database, {}, {}, {}};
    }
    std::unique_ptr<Platform::SqlClient::SqlConnection> OpenAsync(const SqlTarget&, Platform::Core::CancellationToken) override
    {
        throw Platform::Core::InvalidOperationException(QStringLiteral("Not in these tests."));
    }
    Sql::Schema::DatabaseSchema ReadSchemaAsync(const SqlTarget&, Platform::Core::CancellationToken) override
    {
        throw Platform::Core::InvalidOperationException(QStringLiteral("Not in these tests."));
    }
};

// The window service, whose picker plays the user: Choose names the database to pick (none
// closes the picker without one), and the picker's own test then accepts it.
class EditorWindows : public Rowsmith::Desktop::Testing::ScriptedWindows {
public:
    QCoro::Task<> ShowPickDatabaseAsync(PickDatabaseViewModel* picker) override
    {
        Headings << picker->Title();
        co_await ScriptedWindows::ShowPickDatabaseAsync(picker);
        if (Choose.isEmpty())
            co_return;
        const std::optional<SqlTarget> chosen = Choose.takeFirst();
        if (!chosen)
            co_return;
        picker->SetIsAzure(false);
        picker->SetServerName(chosen->Server);
        picker->SetUseWindows(true);
        picker->SetDatabaseName(chosen->Database);
        co_await picker->PickCommand()->ExecuteAsync();
    }

    QList<std::optional<SqlTarget>> Choose;
    QStringList Headings;
};

// Holds schema reads of the named databases until released.
class Gate {
public:
    void Hold(const QString& database)
    {
        std::lock_guard lock(m_lock);
        m_held.insert(database);
    }
    void Release(const QString& database)
    {
        std::lock_guard lock(m_lock);
        m_held.remove(database);
        m_wake.notify_all();
    }
    void Pass(const QString& database)
    {
        std::unique_lock lock(m_lock);
        m_wake.wait(lock, [&] { return !m_held.contains(database); });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_wake;
    QSet<QString> m_held;
};

// The service bag over scripted schemas (FakeSql), scripted windows and dialogs.
struct EditorFixture : ::testing::Test {
    EditorFixture()
    {
        sql->onSchema = [this](const SqlTarget& side) { gate.Pass(side.Database); };
        sql->schema = [this](const SqlTarget& side) {
            std::lock_guard lock(schemaLock);
            if (failing.contains(side.Database))
                throw Platform::Core::InvalidOperationException(QStringLiteral("Cannot reach ") + side.Database + u'.');
            return Rowsmith::Testing::Database(side.Database, schemas.value(side.Database));
        };
    }

    void Tables(const QString& database, const QStringList& names)
    {
        QList<Sql::Schema::TableInfo> tables;
        for (const QString& name : names)
            tables << Rowsmith::Testing::Keyed(name);
        std::lock_guard lock(schemaLock);
        schemas.insert(database, tables);
    }

    // A match of the two sides as a compare would have made it.
    std::shared_ptr<const DataMatch> MatchOf(const SqlTarget& source, const SqlTarget& target)
    {
        auto match = std::make_shared<DataMatch>();
        match->Source = source;
        match->Target = target;
        match->SourceSchema = sql->schema(source);
        match->TargetSchema = sql->schema(target);
        match->Tables = Rowsmith::TableMatcher::Match(match->SourceSchema, match->TargetSchema, {});
        return match;
    }

    int SchemaReads() const
    {
        int reads = 0;
        for (const QString& event : sql->log->Seen())
            reads += event.startsWith(QStringLiteral("schema ")) ? 1 : 0;
        return reads;
    }

    static bool Loaded(ComparisonSettingsViewModel& editor)
    {
        return PumpUntil([&] { return !editor.IsLoading(); }, 10000);
    }

    static QStringList Names(ComparisonSettingsViewModel& editor, bool tickedOnly = false)
    {
        QStringList names;
        for (const auto* table : editor.Tables())
            if (!tickedOnly || table->IsChecked())
                names << table->Name();
        return names;
    }

    static Rowsmith::Desktop::ViewModels::TableTickViewModel* Table(ComparisonSettingsViewModel& editor, const QString& name)
    {
        for (auto* table : editor.Tables())
            if (table->Name() == name)
                return table;
        ADD_FAILURE() << "no table " << name.toStdString();
        return nullptr;
    }

    TemporaryFolder folder;
    FakeSignIn signIn;
    Desktop::Settings::SettingsStore settings{folder.File(QStringLiteral("desktop.json"))};
    Desktop::ViewModels::AccountViewModel account{signIn, settings};
    Rowsmith::Desktop::Services::ComparisonStore store{folder.File(QStringLiteral("rowsmith-desktop.json"))};
    RecordingDialogs dialogs;
    EditorWindows windows;
    std::shared_ptr<FakeSecretStore> secrets = std::make_shared<FakeSecretStore>();
    Sql::SqlPasswords passwords{secrets};
    Gate gate;
    std::mutex schemaLock;
    QHash<QString, QList<Sql::Schema::TableInfo>> schemas;
    QSet<QString> failing;
    std::shared_ptr<Rowsmith::Testing::FakeSql> sql = std::make_shared<Rowsmith::Testing::FakeSql>();
    RowsmithServices services{
        [](RowsmithServices::Credential) -> std::shared_ptr<Sql::ISqlService> { return std::make_shared<PassingSql>(); },
        account, nullptr, settings, store, dialogs, windows, passwords,
        [sql = sql](std::shared_ptr<Sql::ISqlService>) -> std::shared_ptr<Rowsmith::RowsmithSql> { return sql; }};
};

} // namespace Tessary::Tests::Editor
