#include "support/sample/SampleDatabase.h"

#include <QDate>

namespace Sample {

using namespace Tessary::Tests::Tds;

namespace {

SampleColumn Int(const char* name)
{
    return {QString::fromLatin1(name), QStringLiteral("int"), 4, 10, 0, false, Column::Int(QString::fromLatin1(name))};
}

SampleColumn Text(const char* name, int characters, bool nullable = false)
{
    return {QString::fromLatin1(name), QStringLiteral("nvarchar"), characters * 2, 0, 0, nullable,
            Column::NVarChar(QString::fromLatin1(name), characters).Nullable(nullable)};
}

SampleColumn Money(const char* name, int precision, int scale)
{
    return {QString::fromLatin1(name), QStringLiteral("decimal"), 9, precision, scale, false,
            Column::Decimal(QString::fromLatin1(name), precision, scale)};
}

SampleColumn Dated(const char* name)
{
    return {QString::fromLatin1(name), QStringLiteral("date"), 3, 10, 0, false, Column::Date(QString::fromLatin1(name))};
}

SampleColumn Flag(const char* name)
{
    return {QString::fromLatin1(name), QStringLiteral("bit"), 1, 1, 0, false, Column::Bit(QString::fromLatin1(name))};
}

const char* const FirstNames[] = {"Ada", "Bram", "Chloe", "Dev", "Elif", "Femi", "Greta", "Hiro", "Ines", "Jonas"};
const char* const LastNames[] = {"Okafor", "Lindqvist", "Moreau", "Patel", "Yilmaz", "Adeyemi", "Novak", "Sato"};
const char* const Cities[] = {"Lisbon", "Oslo", "Lyon", "Pune", "Izmir", "Lagos", "Brno", "Osaka", "Porto"};

QString NameOf(int id)
{
    return QStringLiteral("%1 %2").arg(QLatin1String(FirstNames[id % 10]), QLatin1String(LastNames[(id / 10) % 8]));
}

QString Day(int offset)
{
    return QDate(2023, 1, 1).addDays(offset).toString(Qt::ISODate);
}

constexpr int SourceCustomers = 600;

// 600 customers in the source; the target lacks every ninth, has 15 of its own after them, and
// differs in balance (every fourth), city (every tenth) or name (every 25th), so the differing
// rows (258) fill two pages of the grid and part of a third.
SampleTable Customers(bool target)
{
    SampleTable table{1001, QStringLiteral("dbo"), QStringLiteral("Customers"),
                      {Int("Id"), Text("Name", 100), Text("City", 60, true), Money("Balance", 12, 2), Dated("Joined"), Flag("Active")},
                      {QStringLiteral("Id")}, {}, {}};
    const int last = target ? SourceCustomers + 15 : SourceCustomers;
    for (int id = 1; id <= last; ++id) {
        if (target && id <= SourceCustomers && id % 9 == 0)
            continue;
        QString name = NameOf(id);
        Value city = id % 17 == 0 ? Value(nullptr) : Value(QString::fromLatin1(Cities[id % 9]));
        int cents = (id * 3709) % 250000;
        if (target && id <= SourceCustomers) {
            if (id % 4 == 1)
                cents += 1000;
            if (id % 10 == 3)
                city = QString::fromLatin1(Cities[(id + 4) % 9]);
            if (id % 25 == 0)
                name += QStringLiteral(" Jr.");
        }
        const QString balance = QStringLiteral("%1.%2").arg(cents / 100).arg(cents % 100, 2, 10, QLatin1Char('0'));
        table.rows.push_back({id, name, city, balance, Day(id * 3), id % 6 != 0});
    }
    return table;
}

SampleTable Products()
{
    SampleTable table{1002, QStringLiteral("dbo"), QStringLiteral("Products"),
                      {Int("Id"), Text("Name", 100), Money("Price", 10, 2)}, {QStringLiteral("Id")}, {}, {}};
    const char* const kinds[] = {"Kettle", "Lamp", "Chair", "Mug", "Desk", "Shelf", "Rug", "Clock"};
    for (int id = 1; id <= 40; ++id)
        table.rows.push_back({id, QStringLiteral("%1 %2").arg(QLatin1String(kinds[id % 8])).arg(id),
                              QStringLiteral("%1.99").arg(5 + id * 3)});
    return table;
}

// No primary key and no unique index: the comparison says it cannot match its rows.
SampleTable Notes()
{
    SampleTable table{1003, QStringLiteral("dbo"), QStringLiteral("Notes"), {Text("Note", 200), Dated("Written")}, {}, {}, {}};
    for (int i = 1; i <= 5; ++i)
        table.rows.push_back({QStringLiteral("Note number %1").arg(i), Day(i)});
    return table;
}

// The target refuses to let its rows be read.
SampleTable Orders(bool target, const QString& database)
{
    SampleTable table{1004, QStringLiteral("dbo"), QStringLiteral("Orders"),
                      {Int("Id"), Int("CustomerId"), Money("Total", 10, 2)}, {QStringLiteral("Id")}, {}, {}};
    for (int id = 1; id <= 30; ++id)
        table.rows.push_back({id, 1 + id % 40, QStringLiteral("%1.00").arg(id * 11)});
    if (target) {
        Message refused;
        refused.number = 229;
        refused.severity = 14;
        refused.text = QStringLiteral("The SELECT permission was denied on the object 'Orders', database '%1', schema 'dbo'.")
                           .arg(database);
        table.readError = refused;
    }
    return table;
}

SampleDatabase Make(bool target)
{
    SampleDatabase database{target ? QStringLiteral("RowsmithTarget") : QStringLiteral("RowsmithSource"), {}};
    database.tables = {Customers(target), Notes(), Orders(target, database.name), Products()};
    return database;
}

} // namespace

int SampleTable::ColumnIndex(const QString& column) const
{
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].name.compare(column, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

const SampleTable* SampleDatabase::Find(const QString& schema, const QString& tableName) const
{
    for (const SampleTable& table : tables)
        if (table.schema.compare(schema, Qt::CaseInsensitive) == 0 && table.name.compare(tableName, Qt::CaseInsensitive) == 0)
            return &table;
    return nullptr;
}

SampleDatabase Source()
{
    return Make(false);
}

SampleDatabase Target()
{
    return Make(true);
}

} // namespace Sample
