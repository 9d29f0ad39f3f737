// The small prompts: password (with a refused password's reason, something typed), row filter
// and key columns.
#include "Shots.h"

#include "Tessary.Rowsmith.Desktop/Views/ColumnsWindow.h"
#include "Tessary.Rowsmith.Desktop/Views/PasswordWindow.h"
#include "Tessary.Rowsmith.Desktop/Views/TextWindow.h"
#include "platform/ui/PasswordBox.h"

#include <QLineEdit>

namespace {

using namespace Tessary::Rowsmith::Desktop::Views;

const bool password = Screenshots::Register(QStringLiteral("prompt-password"), [] {
    auto window = std::make_unique<PasswordWindow>(
        QStringLiteral("sql-prod-02.contoso.local,1433"), QStringLiteral("reader"),
        QStringLiteral("Login failed for user 'reader'. The password you gave before was refused."));
    window->Box()->LineEdit()->setText(QStringLiteral("not the real one"));
    return Screenshots::Scene{{}, std::move(window), {}};
});

const bool passwordEmpty = Screenshots::Register(QStringLiteral("prompt-password-first"), [] {
    return Screenshots::Scene{
        {}, std::make_unique<PasswordWindow>(QStringLiteral("127.0.0.1,14331"), QStringLiteral("rowsmith"), std::nullopt), {}};
});

const bool text = Screenshots::Register(QStringLiteral("prompt-filter"), [] {
    return Screenshots::Scene{
        {},
        std::make_unique<TextWindow>(QStringLiteral("Rows of dbo.Customers to compare"),
                                     QStringLiteral("A SQL condition, such as Created >= '2024-01-01', applied to both "
                                                    "sides. Leave it empty to compare every row."),
                                     QStringLiteral("[Joined] >= '2024-01-01' AND [City] <> N'Oslo'")),
        {}};
});

const bool columns = Screenshots::Register(QStringLiteral("prompt-columns"), [] {
    return Screenshots::Scene{
        {},
        std::make_unique<ColumnsWindow>(QStringLiteral("Key columns of dbo.Customers"),
                                        QList<Tessary::Rowsmith::Desktop::Services::ColumnChoice>{
                                            {"Id", "int", false},
                                            {"Region", "nvarchar(20)", true},
                                            {"CustomerNumber", "varchar(12)", true},
                                            {"Name", "nvarchar(100)", false},
                                            {"City", "nvarchar(60)", false},
                                            {"Balance", "decimal(12,2)", false},
                                            {"Joined", "date", false},
                                            {"R&D budget", "money", false},
                                        }),
        {}};
});

const bool manyColumns = Screenshots::Register(QStringLiteral("prompt-columns-long"), [] {
    QList<Tessary::Rowsmith::Desktop::Services::ColumnChoice> many;
    for (int i = 1; i <= 60; ++i)
        many.append({QStringLiteral("Measure%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("float"), i % 7 == 0});
    return Screenshots::Scene{{}, std::make_unique<ColumnsWindow>(QStringLiteral("Key columns of dbo.Readings"), many), {}};
});

} // namespace
