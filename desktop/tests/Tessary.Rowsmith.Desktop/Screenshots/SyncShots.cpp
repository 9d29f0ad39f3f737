// The sync dialog (as it opens, and with a kept copy that has no name) and the script window
// showing a script the engine wrote.
#include "Shots.h"

#include "Tessary.Rowsmith.Desktop/ViewModels/SyncChoicesViewModel.h"
#include "Tessary.Rowsmith.Desktop/Views/ScriptWindow.h"
#include "Tessary.Rowsmith.Desktop/Views/SyncWindow.h"
#include "engine/Sync/ScriptWriter.h"
#include "engine/Sync/TextWriter.h"
#include "support/desktop/ScriptedWindows.h"

#include <QTimeZone>

namespace {

using namespace Tessary::Rowsmith;
using namespace Tessary::Rowsmith::Desktop;

struct SyncScene {
    Testing::ScriptedWindows windows;
    std::unique_ptr<ViewModels::SyncChoicesViewModel> choices;
};

Screenshots::Scene Sync(bool keepWithoutName)
{
    auto scene = std::make_shared<SyncScene>();
    scene->choices = std::make_unique<ViewModels::SyncChoicesViewModel>(
        scene->windows, QStringLiteral("Sync Sales_Test on sqltest?"),
        QStringLiteral("This changes about 1,204 rows in 3 tables of Sales_Test, in one transaction, so it all happens or "
                       "none of it does."),
        true, Desktop::Services::SyncDefaults{true, true, keepWithoutName, QStringLiteral("/home/ana/Documents/Tessary/Rowsmith/Scripts")},
        QStringLiteral("sqlprod.Sales-sqltest.Sales_Test-20240501-1230.sql"), false);
    if (keepWithoutName) {
        scene->choices->SetScriptName(QStringLiteral("  "));
        scene->choices->Confirm();
    }
    auto window = std::make_unique<Views::SyncWindow>();
    window->SetDataContext(scene->choices.get());
    return Screenshots::Scene{scene, std::move(window), {}};
}

struct StringWriter : TextWriter {
    QString Text;
    void Write(QStringView characters) override { Text += characters; }
    void FlushAsync(Tessary::Platform::Core::CancellationToken) override {}
};

// A script as the engine writes it for a few changed rows of two tables.
QString Script()
{
    StringWriter output;
    ScriptWriter writer(output, 500);
    writer.BeginAsync({QStringLiteral("sqlprod"), QStringLiteral("Sales"), QStringLiteral("sqltest"), QStringLiteral("Sales_Test"),
                       QDateTime(QDate(2024, 5, 1), QTime(12, 30), QTimeZone(7200))},
                      {});
    writer.CommentAsync(QStringLiteral("dbo.Customers: 1 deleted, 2 updated, 1 added"), {});
    writer.StatementAsync(QStringLiteral("DELETE FROM [dbo].[Customers]\r\nWHERE [Id] = 1042;"), {});
    writer.StatementAsync(QStringLiteral("UPDATE [dbo].[Customers]\r\nSET [City] = N'Oslo', [Balance] = 1250.00\r\nWHERE [Id] = 7;"), {});
    writer.StatementAsync(QStringLiteral("UPDATE [dbo].[Customers]\r\nSET [Name] = N'O''Brien & Sons'\r\nWHERE [Id] = 19;"), {});
    writer.StatementAsync(QStringLiteral("SET IDENTITY_INSERT [dbo].[Customers] ON;"), {});
    writer.StatementAsync(QStringLiteral("INSERT INTO [dbo].[Customers] ([Id], [Name], [City], [Joined])\r\nVALUES (2051, "
                                         "N'Nordlys AS', N'Tromsø', '2024-04-30');"),
                          {});
    writer.StatementAsync(QStringLiteral("SET IDENTITY_INSERT [dbo].[Customers] OFF;"), {});
    writer.CommentAsync(QStringLiteral("dbo.Orders: 1 added"), {});
    writer.StatementAsync(QStringLiteral("INSERT INTO [dbo].[Orders] ([OrderId], [CustomerId], [Total], [Shipped])\r\nVALUES "
                                         "(90017, 2051, 312.40, NULL);"),
                          {});
    writer.EndAsync({});
    return output.Text;
}

const bool sync = Screenshots::Register(QStringLiteral("sync-dialog"), [] { return Sync(false); });
const bool syncError = Screenshots::Register(QStringLiteral("sync-dialog-error"), [] { return Sync(true); });

const bool script = Screenshots::Register(QStringLiteral("script-window"), [] {
    return Screenshots::Scene{
        {},
        std::make_unique<Views::ScriptWindow>(
            QStringLiteral("Sync script for Sales to Sales_Test"),
            QStringLiteral("Running it changes the target: 1 deleted, 2 updated and 2 added in 2 tables. Nothing has changed yet."),
            Script()),
        {}};
});

} // namespace
