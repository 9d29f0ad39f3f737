#include "sql-access/Schema/CatalogRowHandlers.h"

#include "sql-access/Schema/CatalogValues.h"
#include "sql-access/Schema/SchemaReader.h"
#include "sql-access/Schema/SqlTypeNames.h"

namespace Tessary::Sql::Schema {

using namespace CatalogValues;
using Row = Platform::SqlClient::SqlDataReader;

namespace {

std::optional<QString> TrimmedText(const Row& r, int i)
{
    std::optional<QString> text = OptText(r, i);
    if (text)
        *text = text->trimmed();
    return text;
}

QString TypeText(const Row& r, int first)
{
    return SqlTypeNames::Format(Text(r, first), Text(r, first + 1), Bit(r, first + 2), Small(r, first + 3),
                                Tiny(r, first + 4), Tiny(r, first + 5));
}

void Database(const Row& r, Catalog& c)
{
    c.Database = DatabaseRow{Text(r, 0), Text(r, 1), Tiny(r, 2), Text(r, 3), Date(r, 4), OptText(r, 5), OptText(r, 6),
                             SchemaReader::ReadOptions(r)};
}

void Files(const Row& r, Catalog& c)
{
    const bool percent = Bit(r, 6);
    const qint64 growth = Big(r, 5);
    c.Files.append(DatabaseFile{Text(r, 0), Text(r, 1), OptText(r, 2), Big(r, 3) / 128, SchemaReader::ToMaxSize(Big(r, 4)),
                                percent ? growth : growth / 128, percent});
}

void Schemas(const Row& r, Catalog& c) { c.Schemas.append(SchemaRow{Int(r, 0), Text(r, 1), Text(r, 2)}); }

void Tables(const Row& r, Catalog& c)
{
    const qint32 id = Int(r, 0);
    c.Tables.insert(id, SchemaReader::ReadTable(r));
    c.TableOrder.append(id);
}

void Columns(const Row& r, Catalog& c) { c.AddColumn(Int(r, 0), Int(r, 1), SchemaReader::ReadColumn(r)); }

void Indexes(const Row& r, Catalog& c)
{
    c.AddIndex(Int(r, 0), Int(r, 1), IndexRow{Text(r, 2), Text(r, 3), Bit(r, 4), Bit(r, 5), Bit(r, 6), Bit(r, 7), OptText(r, 8)});
}

void IndexColumns(const Row& r, Catalog& c)
{
    c.AddIndexColumn(Int(r, 0), Int(r, 1), IndexColumn{Text(r, 2), Bit(r, 3), Bit(r, 4)});
}

void ForeignKeys(const Row& r, Catalog& c)
{
    c.AddForeignKey(Int(r, 0), Int(r, 1),
                    ForeignKeyRow{Text(r, 2), Text(r, 3), Text(r, 4), Text(r, 5), Text(r, 6), Bit(r, 7), Bit(r, 8)});
}

void ForeignKeyColumns(const Row& r, Catalog& c) { c.AddForeignKeyColumn(Int(r, 0), Text(r, 1), Text(r, 2)); }

void CheckConstraints(const Row& r, Catalog& c)
{
    Catalog::Rows(c.CheckConstraints, Int(r, 0)).append(CheckConstraintInfo{Text(r, 1), OptText(r, 2), Text(r, 3), Bit(r, 4)});
}

void EdgeConstraints(const Row& r, Catalog& c)
{
    c.AddEdgeConnection(Int(r, 0), Int(r, 1), EdgeConstraintRow{Text(r, 2), Text(r, 3), Bit(r, 4)},
                        EdgeConnection{Text(r, 5), Text(r, 6), Text(r, 7), Text(r, 8)});
}

void Modules(const Row& r, Catalog& c)
{
    const qint32 id = Int(r, 0);
    c.Modules.insert(id, ModuleRow{Text(r, 1), Text(r, 2), Text(r, 3), Date(r, 4), Date(r, 5), TrimmedText(r, 6),
                                   Bit(r, 7), Bit(r, 8), Bit(r, 9), OptText(r, 10)});
    c.ModuleOrder.append(id);
}

void ModuleColumns(const Row& r, Catalog& c)
{
    ColumnRow row;
    row.Name = Text(r, 2);
    row.Type = TypeText(r, 3);
    row.Nullable = Bit(r, 9);
    row.IsIdentity = Bit(r, 10);
    row.Collation = OptText(r, 11);
    c.AddModuleColumn(Int(r, 0), Int(r, 1), row);
}

void Parameters(const Row& r, Catalog& c)
{
    c.AddParameter(Int(r, 0), Int(r, 1), ParameterRow{Text(r, 2), TypeText(r, 3), Bit(r, 9), Bit(r, 10)});
}

void Triggers(const Row& r, Catalog& c)
{
    c.Triggers.append({Int(r, 0), TriggerRow{OptText(r, 1), Text(r, 2), OptText(r, 3), Bit(r, 4), Bit(r, 5), Date(r, 6),
                                             Date(r, 7), TrimmedText(r, 8), OptText(r, 9)}});
}

void UserTypes(const Row& r, Catalog& c)
{
    const bool isTableType = Bit(r, 3);
    std::optional<QString> baseType;
    if (!isTableType)
        baseType = SqlTypeNames::Format(Text(r, 4), u"sys", false, Small(r, 5), Tiny(r, 6), Tiny(r, 7));
    c.UserTypes.append({Int(r, 0), UserTypeRow{Text(r, 1), Text(r, 2), isTableType, baseType, Bit(r, 8), OptInt(r, 9)}});
}

void Sequences(const Row& r, Catalog& c)
{
    std::optional<QString> cache = QStringLiteral("NO CACHE");
    if (Bit(r, 9))
        cache = r.IsDBNull(10) ? std::nullopt : std::optional<QString>(QString::number(Int(r, 10)));
    c.Sequences.append({Int(r, 0), SequenceRow{Text(r, 1), Text(r, 2), Text(r, 3), Text(r, 4), Text(r, 5), Text(r, 6),
                                               Text(r, 7), Bit(r, 8), cache}});
}

void Synonyms(const Row& r, Catalog& c) { c.Synonyms.append({Int(r, 0), SynonymRow{Text(r, 1), Text(r, 2), Text(r, 3)}}); }

void Principals(const Row& r, Catalog& c)
{
    c.Principals.append(
        {Int(r, 0), PrincipalRow{Text(r, 1), Text(r, 2), OptText(r, 3), OptText(r, 4), Date(r, 5), OptText(r, 6)}});
}

void RoleMembers(const Row& r, Catalog& c) { c.RoleMembers.append({Text(r, 0), Text(r, 1)}); }

void Permissions(const Row& r, Catalog& c)
{
    c.Permissions.append(PermissionInfo{Text(r, 0), Text(r, 1), Text(r, 2), Text(r, 3), OptText(r, 4), OptText(r, 5)});
}

void Dependencies(const Row& r, Catalog& c)
{
    c.Dependencies.append(DependencyInfo{Text(r, 0), OptText(r, 1), OptText(r, 2), OptText(r, 3), Text(r, 4), OptText(r, 5)});
}

void ExtendedProperties(const Row& r, Catalog& c)
{
    c.AddExtendedProperty(Tiny(r, 0), Int(r, 1), Int(r, 2), Text(r, 3), OptText(r, 4).value_or(QString()));
}

void Space(const Row& r, Catalog& c)
{
    c.Space.insert(Int(r, 0), TableSpace{ValueInt64(r, 1), ValueInt64(r, 2) * 8, ValueInt64(r, 3) * 8, ValueInt64(r, 4) * 8});
}

} // namespace

const CatalogRowHandler CatalogRowHandlers[24] = {
    Database, Files, Schemas, Tables, Columns, Indexes, IndexColumns, ForeignKeys,
    ForeignKeyColumns, CheckConstraints, EdgeConstraints, Modules, ModuleColumns, Parameters, Triggers, UserTypes,
    Sequences, Synonyms, Principals, RoleMembers, Permissions, Dependencies, ExtendedProperties, Space,
};

} // namespace Tessary::Sql::Schema
