#include "engine/Sync/ScriptPreview.h"
#include "engine/Sync/SyncHeader.h"
#include "engine/Sync/SyncOptions.h"

#include "engine/QStringPrinting.h"
#include "engine/Sync/SyncTesting.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace Tessary::Rowsmith;
using namespace Tessary::Rowsmith::Testing;

namespace {

TEST(SyncRecordsTest, OptionsCompareTheirCallbackByIdentity)
{
    SyncOptions a;
    a.Progress = [](const SyncProgress&) {};
    SyncOptions copy = a;
    SyncOptions other = a;
    other.Progress = [](const SyncProgress&) {};
    EXPECT_EQ(a, copy);
    EXPECT_NE(a, other);
    EXPECT_EQ(SyncOptions{}, SyncOptions{});
    copy.Choices.Set(S("dbo.A"), TableChoice{true, false, true, {}});
    EXPECT_NE(a, copy);
}

TEST(SyncRecordsTest, HeadersDifferWhenOnlyTheOffsetDiffers)
{
    const QDateTime utc(QDate(2024, 5, 1), QTime(10, 30), Qt::UTC);
    const SyncHeader a{S("s"), S("d"), S("t"), S("e"), utc};
    SyncHeader b = a;
    b.Made = utc.toOffsetFromUtc(7200);
    EXPECT_NE(a, b);
    b.Made = utc;
    EXPECT_EQ(a, b);
}

TEST(SyncRecordsTest, TextFormsListTheFieldsWithTheDerivedCounts)
{
    EXPECT_EQ((TableSync{S("dbo.A"), 1, 2, 3, 4}.ToString()),
              S("TableSync { Table = dbo.A, Deleted = 1, Updated = 2, Inserted = 3, Skipped = 4, Changes = 6 }"));
    const SyncSummary summary{{TableSync{S("dbo.A"), 1, 0, 0, 0}, TableSync{S("dbo.B"), 0, 0, 2, 0}}, {S("n")}, S("/x.sql")};
    EXPECT_EQ(summary.Changes(), 3);
    EXPECT_EQ(summary.ToString(), S("SyncSummary { Tables = List<TableSync>(2), Notes = List<String>(1), Changes = 3, KeptScript = /x.sql }"));
    EXPECT_EQ((SyncProgress{SyncStage::Changing, S("dbo.A"), 1, 2}.ToString()),
              S("SyncProgress { Stage = Changing, Table = dbo.A, Index = 1, Total = 2 }"));
    EXPECT_TRUE((ScriptPreview{summary, S("x"), true}.ToString()).endsWith(S(", Text = x, Cut = True }")));
}

} // namespace
