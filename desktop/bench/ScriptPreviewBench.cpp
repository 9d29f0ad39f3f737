// How long the script window takes to open on a preview cut at 1,000,000 characters: tokenising
// it into lines, building the window (text set and coloured), and showing it up to its first paint.

#include "Tessary.Rowsmith.Desktop/Views/ScriptWindow.h"
#include "Tessary.Rowsmith.Desktop/Views/SqlTokens.h"
#include "bench/BenchSupport.h"
#include "engine/Sync/ScriptWriter.h"
#include "engine/Sync/TextWriter.h"

#include <QApplication>
#include <QTest>
#include <QTimeZone>

#include <algorithm>
#include <cstdio>

namespace {

using namespace Tessary;

struct StringWriter : Rowsmith::TextWriter {
    QString Text;
    void Write(QStringView characters) override { Text += characters; }
    void FlushAsync(Platform::Core::CancellationToken) override {}
};

// A script as the engine writes it, of updates, inserts and deletes, cut as the preview cuts it.
QString Preview(qsizetype limit)
{
    StringWriter output;
    Rowsmith::ScriptWriter writer(output, 500);
    writer.BeginAsync({QStringLiteral("sqlprod"), QStringLiteral("Sales"), QStringLiteral("sqltest"), QStringLiteral("Sales_Test"),
                       QDateTime(QDate(2024, 5, 1), QTime(12, 30), QTimeZone(0))},
                      {});
    for (int i = 0; output.Text.size() < limit; ++i) {
        switch (i % 3) {
        case 0:
            writer.StatementAsync(QStringLiteral("UPDATE [dbo].[Orders] SET [Note] = N'Customer O''Brien, order %1', [Total] = "
                                                 "%2.50, [Changed] = '2024-05-01T12:30:00' WHERE [OrderId] = %1;")
                                      .arg(i)
                                      .arg(i % 997),
                                  {});
            break;
        case 1:
            writer.StatementAsync(QStringLiteral("INSERT INTO [dbo].[Orders] ([OrderId], [Note], [Total], [Shipped]) VALUES "
                                                 "(%1, N'New order %1', %2.25, NULL);")
                                      .arg(i)
                                      .arg(i % 613),
                                  {});
            break;
        default:
            writer.StatementAsync(QStringLiteral("DELETE FROM [dbo].[Orders] WHERE [OrderId] = %1;").arg(i), {});
        }
    }
    return output.Text.left(limit);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString script = Preview(1'000'000);
    std::printf("preview: %lld characters, %lld lines\n", qlonglong(script.size()), qlonglong(script.count(u'\n') + 1));

    double tokens = 1e9, build = 1e9, shown = 1e9;
    for (int run = 0; run < 3; ++run) {
        auto start = std::chrono::steady_clock::now();
        const auto lines = Rowsmith::Desktop::Views::SqlTokens::Lines(script);
        tokens = std::min(tokens, Bench::Seconds(std::chrono::steady_clock::now() - start));

        start = std::chrono::steady_clock::now();
        auto* window = new Rowsmith::Desktop::Views::ScriptWindow(QStringLiteral("Sync script for Sales to Sales_Test"),
                                                                  QStringLiteral("A note."), script);
        build = std::min(build, Bench::Seconds(std::chrono::steady_clock::now() - start));
        window->show();
        if (!QTest::qWaitForWindowExposed(window))
            std::fprintf(stderr, "the window was not exposed\n");
        window->grab();
        shown = std::min(shown, Bench::Seconds(std::chrono::steady_clock::now() - start));
        delete window;
    }
    std::printf("best of 3: SqlTokens::Lines %.3f s; window built (tokenised, set, coloured) %.3f s; "
                "built, shown and painted %.3f s\n",
                tokens, build, shown);
    return 0;
}
