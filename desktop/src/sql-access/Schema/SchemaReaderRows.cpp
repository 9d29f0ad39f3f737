// SchemaReader: the rows of catalog sets 0, 3 and 4 that need more than one column per field.
#include "sql-access/Schema/CatalogValues.h"
#include "sql-access/Schema/SchemaReader.h"
#include "sql-access/Schema/SqlTypeNames.h"

namespace Tessary::Sql::Schema {

using namespace CatalogValues;

namespace {

struct OptionColumn {
    const char16_t* Label;
    int Column;
    bool IsFlag;
};

// Catalog set 0, columns 7 to 33.
constexpr OptionColumn OptionColumns[] = {
    {u"Auto close", 7, true},
    {u"Auto shrink", 8, true},
    {u"Auto create statistics", 9, true},
    {u"Auto update statistics", 10, true},
    {u"Auto update statistics asynchronously", 11, true},
    {u"Read committed snapshot", 12, true},
    {u"Snapshot isolation", 13, false},
    {u"Page verify", 14, false},
    {u"ANSI NULLS enabled", 15, true},
    {u"ANSI padding enabled", 16, true},
    {u"ANSI warnings enabled", 17, true},
    {u"Arithmetic abort enabled", 18, true},
    {u"Quoted identifiers enabled", 19, true},
    {u"Concatenate null yields null", 20, true},
    {u"Numeric round-abort", 21, true},
    {u"Recursive triggers", 22, true},
    {u"Forced parameterization", 23, true},
    {u"Read only", 24, true},
    {u"User access", 25, false},
    {u"Containment", 26, false},
    {u"Delayed durability", 27, false},
    {u"Query Store", 28, true},
    {u"Encryption (TDE)", 29, true},
    {u"Target recovery time (seconds)", 30, false},
    {u"Trustworthy", 31, true},
    {u"Cross-database ownership chaining", 32, true},
    {u"Service Broker", 33, true},
};
static_assert(std::size(OptionColumns) == 27);

} // namespace

QList<DatabaseOption> SchemaReader::ReadOptions(const Reader& reader)
{
    QList<DatabaseOption> options;
    for (const OptionColumn& option : OptionColumns) {
        if (reader.IsDBNull(option.Column))
            continue;
        const QString value = option.IsFlag ? (Bit(reader, option.Column) ? QStringLiteral("ON") : QStringLiteral("OFF"))
                                            : OptValueText(reader, option.Column).value_or(QString());
        options.append(DatabaseOption{QString::fromUtf16(option.Label), value});
    }
    return options;
}

TableRow SchemaReader::ReadTable(const Reader& r)
{
    TableKind kind = TableKind::Table;
    if (Bit(r, 9))
        kind = TableKind::Node;
    else if (Bit(r, 10))
        kind = TableKind::Edge;
    else if (Bit(r, 11))
        kind = TableKind::External;
    else if (Bit(r, 12))
        kind = TableKind::FileTable;

    std::optional<ExternalTableInfo> external;
    if (!r.IsDBNull(13))
        external = ExternalTableInfo{Text(r, 13), OptText(r, 14), OptText(r, 15), OptText(r, 16), OptText(r, 17)};

    return TableRow{Text(r, 1), Text(r, 2), kind, Date(r, 3), Date(r, 4), OptText(r, 5), Bit(r, 6), Text(r, 7),
                    OptText(r, 8), external};
}

ColumnRow SchemaReader::ReadColumn(const Reader& r)
{
    const qint16 maxLength = Small(r, 6);
    const quint8 precision = Tiny(r, 7);
    const quint8 scale = Tiny(r, 8);
    const QString type = SqlTypeNames::Format(Text(r, 3), Text(r, 4), Bit(r, 5), maxLength, precision, scale);
    // An alias type's column also names the system type it is built on, with the column's own
    // length, precision and scale.
    const std::optional<QString> aliasBase = OptText(r, 24);
    const QString baseType = aliasBase ? SqlTypeNames::Format(*aliasBase, u"sys", false, maxLength, precision, scale)
                                       : type;

    ColumnRow row;
    row.Name = Text(r, 2);
    row.Type = type;
    row.Nullable = Bit(r, 9);
    row.IsIdentity = Bit(r, 10);
    row.IdentitySeed = OptText(r, 11);
    row.IdentityIncrement = OptText(r, 12);
    row.Computed = OptText(r, 13);
    row.IsPersisted = Bit(r, 14);
    row.DefaultName = OptText(r, 15);
    row.Default = OptText(r, 16);
    row.Collation = OptText(r, 17);
    row.IsRowGuid = Bit(r, 18);
    row.IsSparse = Bit(r, 19);
    row.MaskingFunction = OptText(r, 20);
    row.EncryptionType = OptText(r, 21);
    row.EncryptionAlgorithm = OptText(r, 22);
    row.EncryptionKey = OptText(r, 23);
    row.BaseType = baseType;
    row.GeneratedAlways = OptText(r, 25);
    return row;
}

} // namespace Tessary::Sql::Schema
