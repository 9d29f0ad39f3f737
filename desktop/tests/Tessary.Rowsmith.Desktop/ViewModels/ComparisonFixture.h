#pragma once

#include "Tessary.Rowsmith.Desktop/Services/ComparisonStore.h"
#include "Tessary.Rowsmith.Desktop/Services/RowsmithServices.h"
#include "Tessary.Rowsmith.Desktop/ViewModels/ComparisonViewModel.h"
#include "engine/RowsmithService.h"
#include "shell/Settings/SettingsStore.h"
#include "shell/ViewModels/AccountViewModel.h"
#include "sql-access/SqlPasswords.h"
#include "support/common/AwaitTask.h"
#include "support/common/TemporaryFolder.h"
#include "support/desktop/ScriptedWindows.h"
#include "support/engine/FakeSql.h"
#include "support/engine/SchemaBuilders.h"
#include "support/engine/ValueBuilders.h"
#include "support/qt/Pump.h"
#include "support/secrets/FakeSecretStore.h"
#include "support/shell/FakeSignIn.h"
#include "support/shell/RecordingDialogs.h"

#include <QCoro/QCoroTask>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace Tessary::Tests::Comparison {

using Rowsmith::DataComparison;
using Rowsmith::DataMatch;
using Rowsmith::TableComparison;
using Rowsmith::TablePair;
using Rowsmith::Desktop::Services::RowsmithServices;
using Rowsmith::Desktop::Services::SavedComparison;
using Rowsmith::Desktop::ViewModels::ComparisonViewModel;
using Sql::SqlSignIn;
using Sql::SqlTarget;

// One side on server "srv"; a SQL login signs in as "sa".
inline SqlTarget Side(const QString& database, SqlSignIn signIn = SqlSignIn::Windows)
{
    return SqlTarget{QStringLiteral("srv"), database, signIn, false,
                     signIn == SqlSignIn::SqlLogin ? std::optional<QString>(QStringLiteral("sa")) : std::nullopt};
}

inline SavedComparison Saved(SqlSignIn signIn = SqlSignIn::Windows)
{
    SavedComparison saved;
    saved.Source = Side(QStringLiteral("src"), signIn);
    saved.Target = Side(QStringLiteral("tgt"), signIn);
    return saved;
}

// A pair of dbo.<name> tables keyed on the given columns, every column an int.
inline TablePair Pair(const QString& fullName, const QStringList& key = {QStringLiteral("Id")},
                      const QStringList& columns = {QStringLiteral("Id"), QStringLiteral("Title")})
{
    const auto dot = fullName.indexOf(u'.');
    TablePair pair;
    pair.Source = Rowsmith::Testing::Table(fullName.left(dot), fullName.mid(dot + 1), {});
    for (const QString& name : columns) {
        const auto column = Rowsmith::Testing::Column(name, QStringLiteral("int"));
        pair.Source.Columns.append(column);
        pair.Columns.append({column, column});
    }
    pair.Target = pair.Source;
    for (const QString& name : key)
        pair.Key.append({Rowsmith::Testing::Column(name, QStringLiteral("int")), Rowsmith::Testing::Column(name, QStringLiteral("int"))});
    pair.KeyFrom = QStringLiteral("the primary key");
    return pair;
}

inline std::shared_ptr<const DataMatch> MatchOf(QList<TablePair> pairs)
{
    auto match = std::make_shared<DataMatch>();
    match->Source = Side(QStringLiteral("src"));
    match->Target = Side(QStringLiteral("tgt"));
    match->Tables.Pairs = std::move(pairs);
    return match;
}

// A table's result: different, only in source and only in target counts, or an error.
inline TableComparison Result(const QString& table, qint64 different, qint64 onlyInSource = 0, qint64 onlyInTarget = 0,
                              std::optional<QString> error = std::nullopt)
{
    TableComparison result;
    result.Table = table;
    result.Same = 10;
    result.Different = different;
    result.OnlyInSource = onlyInSource;
    result.OnlyInTarget = onlyInTarget;
    result.Error = std::move(error);
    return result;
}

// The workspace's long-lived services over scripted databases, windows and secrets.
class ComparisonFixture : public ::testing::Test {
protected:
    TemporaryFolder folder;
    FakeSignIn signIn;
    Desktop::Settings::SettingsStore settings{folder.File(QStringLiteral("desktop.json"))};
    Desktop::ViewModels::AccountViewModel account{signIn, settings};
    Rowsmith::Desktop::Services::ComparisonStore store{folder.File(QStringLiteral("rowsmith-desktop.json"))};
    RecordingDialogs dialogs;
    Rowsmith::Desktop::Testing::ScriptedWindows windows;
    std::shared_ptr<FakeSecretStore> secrets = std::make_shared<FakeSecretStore>();
    Sql::SqlPasswords passwords{secrets};
    std::shared_ptr<Rowsmith::Testing::FakeSql> sql = std::make_shared<Rowsmith::Testing::FakeSql>();
    RowsmithServices services{[](RowsmithServices::Credential) { return std::shared_ptr<Sql::ISqlService>(); },
                              account, nullptr, settings, store, dialogs, windows, passwords,
                              [sql = sql](std::shared_ptr<Sql::ISqlService>) -> std::shared_ptr<Rowsmith::RowsmithSql> { return sql; }};

    // Both databases hold dbo.A and dbo.B (Id int primary key, Title).
    ComparisonFixture()
    {
        sql->schema = [](const SqlTarget& side) {
            return Rowsmith::Testing::Database(side.Database, {Rowsmith::Testing::Keyed(QStringLiteral("A")),
                                                               Rowsmith::Testing::Keyed(QStringLiteral("B"))});
        };
    }

    // dbo.A differs in one row; dbo.B is empty on both sides.
    void OneRowDiffers()
    {
        using namespace Rowsmith::Testing;
        sql->source.Answer(QList<Rowsmith::DataRow>{Row({Int(1), Text(u"x")}), Row({Int(2), Text(u"y")})});
        sql->target.Answer(QList<Rowsmith::DataRow>{Row({Int(1), Text(u"x")}), Row({Int(2), Text(u"z")})});
    }

    static void Run(QCoro::Task<> task) { Await(std::move(task)); }
};

} // namespace Tessary::Tests::Comparison
