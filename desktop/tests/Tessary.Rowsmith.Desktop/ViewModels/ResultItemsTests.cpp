// The small pieces of an open comparison's results: a table result's texts and counts, a left-out
// table, the per-table row choices and the three-state tick rule.
#include "Tessary.Rowsmith.Desktop/ViewModels/ComparisonViewModel.h"
#include "Tessary.Rowsmith.Desktop/ViewModels/RowChoices.h"
#include "Tessary.Rowsmith.Desktop/ViewModels/SkipViewModel.h"
#include "Tessary.Rowsmith.Desktop/ViewModels/TableResultViewModel.h"
#include "Tessary.Rowsmith.Desktop/ViewModels/TickState.h"

#include <gtest/gtest.h>

namespace {

using namespace Tessary::Rowsmith::Desktop::ViewModels;
using Tessary::Rowsmith::RowState;

QCoro::Task<> Nothing(QString)
{
    co_return;
}

std::unique_ptr<TableResultViewModel> MakeResult(qint64 same, qint64 different, qint64 onlyInSource, qint64 onlyInTarget,
                                                 std::optional<QString> error = std::nullopt, RowChoices* choices = nullptr)
{
    return std::make_unique<TableResultViewModel>(QStringLiteral("dbo.A"), same, different, onlyInSource, onlyInTarget,
                                                  std::move(error), QStringList(), nullptr, choices, &Nothing, &Nothing,
                                                  [] { return true; });
}

QStringList Changed(Tessary::Platform::Mvvm::ViewModelBase& vm, const std::function<void()>& act)
{
    QStringList names;
    auto connection = QObject::connect(&vm, &Tessary::Platform::Mvvm::ViewModelBase::PropertyChanged,
                                       [&](std::string_view name) { names.append(QString::fromUtf8(name.data(), qsizetype(name.size()))); });
    act();
    QObject::disconnect(connection);
    return names;
}

TEST(TableResultTest, ResultCountsAndTick)
{
    struct Case {
        const char* name;
        qint64 same, different, onlyInSource, onlyInTarget;
        std::optional<QString> error;
        const char* result;
        const char* counts;
        bool canSync;
    };
    const QList<Case> cases = {
        {"large counts", 1234567, 3, 0, 12, std::nullopt, "differs", "1,234,567 same, 3 different, 0 only in source, 12 only in target", true},
        {"failed", 5, 1, 0, 0, QStringLiteral("It broke."), "failed", "Could not be compared.", false},
        {"nothing differs", 7, 0, 0, 0, std::nullopt, "same", "7 same, 0 different, 0 only in source, 0 only in target", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = MakeResult(c.same, c.different, c.onlyInSource, c.onlyInTarget, c.error);
        EXPECT_EQ(result->Result(), QString::fromUtf8(c.result));
        EXPECT_EQ(result->Counts(), QString::fromUtf8(c.counts));
        EXPECT_EQ(result->CanSync(), c.canSync);
        EXPECT_EQ(result->IsChecked(), c.canSync) << "ticked when made exactly when it can be synced";
        EXPECT_EQ(result->Failed(), c.error.has_value());
    }
}

TEST(TableResultTest, ChangesFollowTheRowChoicesAndNeverGoBelowZero)
{
    struct Case {
        const char* name;
        bool insert, update, remove;
        int skipped;
        qint64 changes;
    };
    // 2 different, 5 only in source, 4 only in target.
    const QList<Case> cases = {
        {"everything allowed", true, true, true, 0, 11},
        {"insert only, 2 rows skipped", true, false, false, 2, 3},
        {"insert only, 7 rows skipped", true, false, false, 7, 0},
        {"update and delete", false, true, true, 1, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RowChoices choices;
        choices.SetInsert(c.insert);
        choices.SetUpdate(c.update);
        choices.SetDelete(c.remove);
        for (int i = 0; i < c.skipped; ++i)
            choices.SetSkipped(QString::number(i), true);
        EXPECT_EQ(MakeResult(0, 2, 5, 4, std::nullopt, &choices)->Changes(), c.changes);
    }
}

TEST(SkipTest, ChoosingAKeyHelpsWhenTheReasonSpeaksOfOne)
{
    const auto canChoose = [](const char* reason) {
        return SkipViewModel(QStringLiteral("dbo.Log"), QString::fromUtf8(reason), &Nothing, [] { return true; }).CanChooseKey();
    };
    EXPECT_TRUE(canChoose("It has no primary key or unique index to match rows by. Choose its key columns."));
    EXPECT_TRUE(canChoose("Its KEY columns differ."));
    EXPECT_FALSE(canChoose("It is only in the source."));
}

TEST(RowChoicesTest, NotificationsAndTheEnginesChoice)
{
    RowChoices choices;
    EXPECT_TRUE(choices.IsDefault());
    EXPECT_EQ(Changed(choices, [&] { choices.SetUpdate(false); }), QStringList({"IsDefault", "Update"}));
    EXPECT_EQ(Changed(choices, [&] { choices.SetUpdate(false); }), QStringList()) << "an equal value changes nothing";
    EXPECT_FALSE(choices.Allows(RowState::Different));
    EXPECT_TRUE(choices.Allows(RowState::OnlyInSource));
    EXPECT_TRUE(choices.Allows(RowState::OnlyInTarget));
    EXPECT_FALSE(choices.Allows(RowState::Same));

    EXPECT_EQ(Changed(choices, [&] { choices.SetSkipped(QStringLiteral("1"), true); }), QStringList({"SkipCount", "IsDefault"}));
    EXPECT_EQ(Changed(choices, [&] { choices.SetSkipped(QStringLiteral("1"), true); }), QStringList());
    EXPECT_FALSE(choices.IsSkipped(QStringLiteral("N'a'")));
    choices.SetSkipped(QStringLiteral("N'a'"), true);
    EXPECT_FALSE(choices.IsSkipped(QStringLiteral("N'A'"))) << "identities compare ordinally";

    const Tessary::Rowsmith::TableChoice handed = choices.ToChoice();
    choices.SetSkipped(QStringLiteral("2"), true);
    choices.SetUpdate(true);
    EXPECT_EQ(handed, (Tessary::Rowsmith::TableChoice{true, false, true, {QStringLiteral("1"), QStringLiteral("N'a'")}}))
        << "later ticks do not change a choice already handed over";

    EXPECT_EQ(Changed(choices, [&] { choices.ClearSkipped(); }), QStringList({"SkipCount", "IsDefault"}));
    EXPECT_EQ(Changed(choices, [&] { choices.ClearSkipped(); }), QStringList());
    EXPECT_TRUE(choices.IsDefault());
}

TEST(TickStateTest, ReadingAndSetting)
{
    EXPECT_EQ(TickState({}), false);
    EXPECT_EQ(TickState({true}), true);
    EXPECT_EQ(TickState({true, true}), true);
    EXPECT_EQ(TickState({false, false}), false);
    EXPECT_EQ(TickState({true, false}), std::nullopt);

    EXPECT_TRUE(TickToApply(std::nullopt, false)) << "from undetermined every item is ticked";
    EXPECT_FALSE(TickToApply(true, std::nullopt)) << "undetermined counts as false";
    EXPECT_FALSE(TickToApply(true, false));
    EXPECT_TRUE(TickToApply(false, true));
}

TEST(ScopeTextTest, PatternsInAndOut)
{
    Tessary::Rowsmith::Desktop::Services::SavedComparison saved;
    EXPECT_EQ(ComparisonViewModel::ScopeText(saved), std::nullopt);
    saved.Include = {QStringLiteral("dbo.*"), QStringLiteral("sales.*")};
    EXPECT_EQ(ComparisonViewModel::ScopeText(saved), QStringLiteral("Only tables like dbo.*, sales.*."));
    saved.Exclude = {QStringLiteral("dbo.Log")};
    EXPECT_EQ(ComparisonViewModel::ScopeText(saved), QStringLiteral("Only tables like dbo.*, sales.*. Leaving out dbo.Log."));
    saved.Include.clear();
    EXPECT_EQ(ComparisonViewModel::ScopeText(saved), QStringLiteral("Leaving out dbo.Log."));
}

} // namespace
