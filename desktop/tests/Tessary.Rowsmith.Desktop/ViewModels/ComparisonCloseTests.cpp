// Closing an open comparison (replaced, or the program ends) while its work waits on a server that
// is busy: the grid's page load and a script run are cancelled, and the object goes once they end.
#include "ComparisonWriteFixture.h"

#include "Tessary.Rowsmith.Desktop/ViewModels/RowGridViewModel.h"
#include "platform/mvvm/AsyncRelayCommand.h"

namespace Tessary::Tests::Comparison {
namespace {

using Rowsmith::Desktop::ViewModels::RowGridViewModel;

class ComparisonCloseTest : public ComparisonWriteFixture {};

// One run at a time: the scripted source serves one reader at once.
TEST_F(ComparisonCloseTest, ClosingCancelsAPageLoadOrAScriptRunThatWaitsOnTheServer)
{
    for (const bool pageLoad : {true, false}) {
        SCOPED_TRACE(pageLoad ? "page load" : "script run");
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
        const auto attentions = [this] {
            int n = 0;
            for (const auto& r : server.Requests())
                n += r.kind == Tds::Request::Kind::Attention;
            return n;
        };
        const int attentionsBefore = attentions();
        QPointer<ComparisonViewModel> vm = owned.release();
        QPointer<RowGridViewModel> grid = vm->Tables()[0]->Grid();
        ASSERT_TRUE(grid);
        std::optional<QCoro::Task<>> load;
        if (pageLoad)
            load.emplace(grid->LoadAsync(RowGridViewModel::PageSize));
        else
            vm->ShowScriptCommand()->Execute();
        ASSERT_TRUE(PumpUntil([&] { return stall->Reached(); }));
        windows.Calls.clear();

        vm->Close();
        if (load) {
            EXPECT_TRUE(PumpUntil([&] { return load->isReady(); })) << "the page load ended without the server's rows";
        }
        EXPECT_TRUE(PumpUntil([&] { return vm.isNull(); })) << "deleted once its work ended";
        EXPECT_EQ(attentions(), attentionsBefore + 1) << "the read was cancelled on the server";
        EXPECT_TRUE(windows.Calls.isEmpty()) << windows.Calls.join(u',').toStdString();
        stall->Release();
    }
}

} // namespace
} // namespace Tessary::Tests::Comparison
