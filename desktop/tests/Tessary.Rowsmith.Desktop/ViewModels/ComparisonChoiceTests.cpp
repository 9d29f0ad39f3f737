// Choosing a table's key columns or row filter: what the prompts show, what is stored, the
// compare that follows, and what happens when the input or the store will not do.
#include "ComparisonWriteFixture.h"

#include "platform/mvvm/AsyncRelayCommand.h"

#include <QFile>

namespace Tessary::Tests::Comparison {
namespace {

const QString FilterPrompt = QStringLiteral("A SQL condition, such as Created >= '2024-01-01', applied to both sides. Leave it "
                                            "empty to compare every row.");

class ComparisonChoiceTest : public ComparisonFixture {
protected:
    std::unique_ptr<ComparisonViewModel> Open(SavedComparison saved = Saved())
    {
        OneRowDiffers();
        auto vm = std::make_unique<ComparisonViewModel>(services, std::move(saved));
        Run(vm->CompareAsync({}));
        reads = sql->log->Statements.size();
        return vm;
    }
    // Whether anything was read since the first compare.
    bool ComparedAgain() const { return sql->log->Statements.size() > reads; }

    qsizetype reads = 0;
};

TEST_F(ComparisonChoiceTest, AKeyPickShowsTheColumnsStoresThePickAndComparesAgain)
{
    SavedComparison saved = Saved();
    saved.Keys.Set(QStringLiteral("DBO.a"), {QStringLiteral("id")});
    auto vm = Open(saved);
    QList<Rowsmith::Desktop::Services::ColumnChoice> shown;
    windows.Columns = {QStringList{QStringLiteral("Title")}};
    Run(vm->ChooseKeyAsync(QStringLiteral("dbo.A")));
    EXPECT_EQ(windows.Calls, QStringList({"PickColumns Key columns of dbo.A"}));
    EXPECT_EQ(vm->Saved().Keys, (Rowsmith::KeyChoices{{QStringLiteral("dbo.A"), {QStringLiteral("Title")}}}))
        << "the old entry of another spelling goes";
    ASSERT_EQ(store.Comparisons().size(), 1);
    EXPECT_EQ(store.Comparisons()[0].Keys, vm->Saved().Keys);
    EXPECT_TRUE(ComparedAgain());

    // An empty pick removes the chosen key, so the engine picks one again.
    windows.Columns = {QStringList{}};
    Run(vm->ChooseKeyAsync(QStringLiteral("dbo.A")));
    EXPECT_TRUE(vm->Saved().Keys.empty());

    // Cancelled: nothing stored, nothing compared.
    reads = sql->log->Statements.size();
    Run(vm->ChooseKeyAsync(QStringLiteral("dbo.A")));
    EXPECT_FALSE(ComparedAgain());
}

TEST_F(ComparisonChoiceTest, AKeyForATableOutsideTheSourceIsRefusedWithASentence)
{
    auto vm = Open();
    Run(vm->ChooseKeyAsync(QStringLiteral("dbo.Missing")));
    EXPECT_EQ(vm->Error(), "dbo.Missing is not in src, so its key can not be chosen there.");
    EXPECT_TRUE(windows.Calls.isEmpty());

    ComparisonViewModel fresh(services, Saved());
    Run(fresh.ChooseKeyAsync(QStringLiteral("dbo.A")));
    EXPECT_EQ(fresh.Error(), "dbo.A is not in src, so its key can not be chosen there.") << "before any compare";
}

TEST_F(ComparisonChoiceTest, AFilterIsCheckedBeforeItIsStoredAndABlankOneRemovesIt)
{
    SavedComparison saved = Saved();
    saved.Where.Set(QStringLiteral("dbo.A"), QStringLiteral("Id > 0"));
    auto vm = Open(saved);
    const QString title = QStringLiteral("Rows of dbo.A to compare");
    windows.Texts = {QStringLiteral("Id = 1; DROP TABLE x"), QStringLiteral("  Id = 2  ")};
    Run(vm->ChooseFilterAsync(QStringLiteral("dbo.A")));
    EXPECT_EQ(windows.Calls,
              QStringList({QStringLiteral("AskText ") + title + u'|' + FilterPrompt + QStringLiteral("|Id > 0"),
                           QStringLiteral("AskText ") + title
                               + QStringLiteral("|The filter can not be used: it holds a ;, which would end the condition and "
                                                "start another statement. ")
                               + FilterPrompt + QStringLiteral("|Id = 1; DROP TABLE x")}));
    EXPECT_EQ(vm->Saved().Where, (Rowsmith::RowFilters{{QStringLiteral("dbo.A"), QStringLiteral("Id = 2")}}));
    EXPECT_EQ(store.Comparisons().at(0).Where, vm->Saved().Where);
    EXPECT_TRUE(ComparedAgain());

    // A refused filter then a cancelled prompt stores nothing.
    windows.Calls.clear();
    windows.Texts = {QStringLiteral("Id = 'open"), std::nullopt};
    reads = sql->log->Statements.size();
    Run(vm->ChooseFilterAsync(QStringLiteral("dbo.A")));
    EXPECT_EQ(windows.Calls.size(), 2);
    EXPECT_EQ(vm->Saved().Where.Value(QStringLiteral("dbo.A")), "Id = 2");
    EXPECT_FALSE(ComparedAgain());

    windows.Texts = {QStringLiteral("   ")};
    Run(vm->ChooseFilterAsync(QStringLiteral("DBO.A")));
    EXPECT_TRUE(vm->Saved().Where.empty()) << "white space removes the filter";
}

TEST_F(ComparisonChoiceTest, AChoiceThatCanNotBeStoredKeepsTheComparisonAndComparesNothing)
{
    auto vm = Open();
    ASSERT_TRUE(QDir().mkpath(store.Path())) << "a folder where the list must be";
    windows.Columns = {QStringList{QStringLiteral("Title")}};
    Run(vm->ChooseKeyAsync(QStringLiteral("dbo.A")));
    ASSERT_TRUE(vm->Error().has_value());
    EXPECT_TRUE(vm->Error()->startsWith(QStringLiteral("Could not save the comparison: "))) << vm->Error()->toStdString();
    EXPECT_TRUE(vm->Saved().Keys.empty());
    EXPECT_FALSE(ComparedAgain());
}

TEST_F(ComparisonChoiceTest, NoChoiceWhileBusy)
{
    auto vm = Open();
    bool ran = false;
    auto busy = [&]() -> QCoro::Task<> {
        co_await vm->ChooseKeyAsync(QStringLiteral("dbo.A"));
        co_await vm->ChooseFilterAsync(QStringLiteral("dbo.A"));
        ran = true;
    };
    Run(vm->RunAsync(busy, QStringLiteral("Busy")));
    EXPECT_TRUE(ran);
    EXPECT_TRUE(windows.Calls.isEmpty());
    EXPECT_TRUE(vm->Tables()[0]->ChooseKeyCommand()->CanExecute());
}

} // namespace
} // namespace Tessary::Tests::Comparison
