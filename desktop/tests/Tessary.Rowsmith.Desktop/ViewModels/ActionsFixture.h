#pragma once

// The assistant's actions over the main view model of the workspace's fakes: one saved
// comparison "src to tgt", opened and compared over scripted databases.

#include "ComparisonWriteFixture.h"

#include "Tessary.Rowsmith.Desktop/ViewModels/MainViewModel.h"
#include "Tessary.Rowsmith.Desktop/ViewModels/RowsmithActions.h"
#include "Tessary.Rowsmith.Desktop/ViewModels/TableResultViewModel.h"
#include "assistant/AssistantCall.h"
#include "platform/core/Exceptions.h"

#include <QThreadPool>

namespace Tessary::Tests::Comparison {

using Rowsmith::Desktop::ViewModels::MainViewModel;
using Rowsmith::Desktop::ViewModels::RowsmithActions;
using Rowsmith::Desktop::ViewModels::TableResultViewModel;

inline Rowsmith::RowDifference Changed(qint64 id, const char16_t* source, const char16_t* target)
{
    using namespace Rowsmith::Testing;
    return Rowsmith::RowDifference{Rowsmith::RowState::Different, Row({Int(id)}), Row({Int(id), Text(source)}),
                                   Row({Int(id), Text(target)}), {QStringLiteral("Title")}};
}

class ActionsFixture : public ComparisonWriteFixture {
protected:
    // Opens the saved comparison (its compare finds dbo.A differing in one row) and lets later
    // reads of the target reach the TDS test server, as an opened comparison's work would.
    ComparisonViewModel* Open(SqlSignIn signIn = SqlSignIn::Windows)
    {
        using namespace Rowsmith::Testing;
        OneRowDiffers();
        store.Save(Saved(signIn));
        main = std::make_unique<MainViewModel>(services);
        main->SetSelected(main->Comparisons()[0]);
        EXPECT_TRUE(PumpUntil([&] { return main->Current() && !main->Current()->IsBusy(); }));
        PumpQueued();
        for (int i = 0; i < 8; ++i)
            sql->source.Answer(QList<Rowsmith::DataRow>{Row({Int(1), Text(u"x")}), Row({Int(2), Text(u"y")})});
        sql->open = [this](const SqlTarget& side) -> std::unique_ptr<Rowsmith::RowConnection> {
            if (side.Database != u"tgt")
                return nullptr;
            return std::make_unique<Rowsmith::SqlRowConnection>(Rowsmith::Testing::OpenTo(server));
        };
        return main->Current();
    }

    // Lets the open comparison's compare, if any, run to its end.
    void Settle()
    {
        EXPECT_TRUE(PumpUntil([&] { return !main->Current() || !main->Current()->IsBusy(); }));
        // Work of a comparison already replaced may still be ending on the pool; what it posts back
        // must run before the test ends, or the tasks awaiting it never finish.
        EXPECT_TRUE(PumpUntil([] { return QThreadPool::globalInstance()->activeThreadCount() == 0; }));
        PumpQueued();
    }

    // Shows the given results in the open comparison, each table paired as by Pair().
    void Show(QList<TableComparison> tables, QList<Rowsmith::TableSkip> skipped = {})
    {
        QList<TablePair> pairs;
        for (const TableComparison& table : tables)
            pairs.append(Pair(table.Table));
        DataComparison comparison;
        comparison.Tables = std::move(tables);
        comparison.Skipped = std::move(skipped);
        main->Current()->Show(MatchOf(pairs), comparison, main->Current()->Saved());
    }

    // dbo.A differs in two rows, sales.Order only in source, dbo.Broken failed;
    // dbo.NoKey was left out.
    void ShowSeveral()
    {
        using namespace Rowsmith::Testing;
        TableComparison a = Result(QStringLiteral("dbo.A"), 2);
        a.Rows = {Changed(1, u"x", u"y"), Rowsmith::RowDifference{Rowsmith::RowState::OnlyInSource, Row({Int(7)}), Row({Int(7), Text(u"new")}),
                                                        std::nullopt, {}}};
        Show({a, Result(QStringLiteral("sales.Order"), 0, 3),
              Result(QStringLiteral("dbo.Broken"), 0, 0, 0, QStringLiteral("Timeout expired."))},
             {Rowsmith::TableSkip{QStringLiteral("dbo.NoKey"), QStringLiteral("it has no primary key.")}});
    }

    TableResultViewModel* Named(const char* name)
    {
        for (TableResultViewModel* table : main->Current()->Tables())
            if (table->Name() == QLatin1String(name))
                return table;
        return nullptr;
    }

    QString Call(const QString& name, const QString& arguments = QStringLiteral("{}"))
    {
        return Await(RowsmithActions::RunAsync(*main, services,
                                               Assistant::AssistantCall{QStringLiteral("c1"), name, arguments}, {}));
    }

    // The sentence of the JSON failure that ends the call, or none when it gives an answer.
    std::optional<QString> JsonFailure(const QString& name, const QString& arguments)
    {
        try {
            Await(RowsmithActions::RunAsync(*main, services, Assistant::AssistantCall{QStringLiteral("c1"), name, arguments}, {}));
        } catch (const Platform::Core::JsonException& json) {
            return QString::fromUtf8(json.what());
        }
        return std::nullopt;
    }

    std::unique_ptr<MainViewModel> main;
};

} // namespace Tessary::Tests::Comparison
