// Closing an open comparison (replaced, or the program ends) while its work waits on a server that
// is busy: the grid's page load and a script run are cancelled, and the object goes once they end.
#include "ComparisonWriteFixture.h"

#include "Tessary.Rowsmith.Desktop/ViewModels/RowGridViewModel.h"
#include "platform/mvvm/AsyncRelayCommand.h"

namespace Tessary::Tests::Comparison {
namespace {

using Rowsmith::Desktop::ViewModels::RowGridViewModel;

class ComparisonCloseTest : public ComparisonWriteFixture {};

TEST_F(ComparisonCloseTest, ClosingCancelsThePageLoadAndTheScriptRunThatWaitOnTheServer)
{
    auto owned = Compared();
    auto stall = std::make_shared<Tds::Stall>();
    server.On([stall](const Tds::Request& r) -> std::optional<Tds::Response> {
        if (!r.text.startsWith(u"SELECT") || !r.text.contains(u"[dbo].[A]"))
            return std::nullopt;
        Tds::Response response;
        response.Stall(stall).ResultSet(
            {Tds::Column::Int(QStringLiteral("Id")), Tds::Column::NVarChar(QStringLiteral("Title"), 50).Nullable()},
            {{1, "x"}, {2, "z"}});
        return response;
    });
    const auto count = [this](Tds::Request::Kind kind, bool selects) {
        int n = 0;
        for (const auto& r : server.Requests())
            n += r.kind == kind && (!selects || (r.text.startsWith(u"SELECT") && r.text.contains(u"[dbo].[A]")));
        return n;
    };
    const int selectsBefore = count(Tds::Request::Kind::Batch, true);
    QPointer<ComparisonViewModel> vm = owned.release();
    QPointer<RowGridViewModel> grid = vm->Tables()[0]->Grid();
    ASSERT_TRUE(grid);
    QCoro::Task<> load = grid->LoadAsync(RowGridViewModel::PageSize);
    vm->ShowScriptCommand()->Execute();
    ASSERT_TRUE(PumpUntil([&] { return count(Tds::Request::Kind::Batch, true) == selectsBefore + 2; }));
    windows.Calls.clear();

    vm->Close();
    EXPECT_TRUE(PumpUntil([&] { return load.isReady(); })) << "the page load ended without the server's rows";
    EXPECT_TRUE(PumpUntil([&] { return vm.isNull(); })) << "deleted once its script run ended";
    EXPECT_EQ(count(Tds::Request::Kind::Attention, false), 2) << "both reads were cancelled on the server";
    EXPECT_TRUE(windows.Calls.isEmpty()) << windows.Calls.join(u',').toStdString();
    stall->Release();
}

} // namespace
} // namespace Tessary::Tests::Comparison
