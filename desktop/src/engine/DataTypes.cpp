#include "engine/DataTypes.h"

#include "platform/core/OrdinalText.h"

#include <unordered_map>

namespace Tessary::Rowsmith {

namespace {

namespace Ordinal = Platform::Core::OrdinalText;

using FamilyTable = std::unordered_map<QString, QString, Ordinal::IgnoreCaseHash, Ordinal::IgnoreCaseEqual>;

const FamilyTable& Families()
{
    static const FamilyTable table = [] {
        FamilyTable t;
        const auto add = [&t](std::initializer_list<const char16_t*> names, const char16_t* family) {
            for (const char16_t* name : names)
                t.emplace(QString::fromUtf16(name), QString::fromUtf16(family));
        };
        add({u"tinyint", u"smallint", u"int", u"bigint"}, u"integer");
        add({u"decimal", u"numeric", u"money", u"smallmoney"}, u"decimal");
        add({u"float", u"real"}, u"float");
        add({u"bit"}, u"bit");
        add({u"char", u"varchar", u"nchar", u"nvarchar", u"text", u"ntext"}, u"text");
        add({u"binary", u"varbinary", u"image"}, u"binary");
        add({u"date"}, u"date");
        add({u"time"}, u"time");
        add({u"datetime", u"datetime2", u"smalldatetime"}, u"datetime");
        add({u"datetimeoffset"}, u"datetimeoffset");
        add({u"uniqueidentifier"}, u"uniqueidentifier");
        add({u"xml"}, u"xml");
        add({u"sql_variant"}, u"sql_variant");
        add({u"hierarchyid"}, u"hierarchyid");
        add({u"geography"}, u"geography");
        add({u"geometry"}, u"geometry");
        return t;
    }();
    return table;
}

} // namespace

const QStringList DataTypes::NeverKeyFamilies = {QStringLiteral("xml"), QStringLiteral("sql_variant"),
                                                 QStringLiteral("geography"), QStringLiteral("geometry")};
const QStringList DataTypes::NeverKeyTypes = {QStringLiteral("text"), QStringLiteral("ntext"), QStringLiteral("image")};
const QStringList DataTypes::RowVersionTypes = {QStringLiteral("rowversion"), QStringLiteral("timestamp")};
const QStringList DataTypes::ClrTypes = {QStringLiteral("hierarchyid"), QStringLiteral("geography"),
                                         QStringLiteral("geometry")};
const QStringList DataTypes::UnicodeTypes = {QStringLiteral("nchar"), QStringLiteral("nvarchar"), QStringLiteral("ntext")};

QString DataTypes::Name(const QString& type)
{
    const qsizetype open = type.indexOf(u'(');
    // QString::toLower follows Unicode's default mapping, never the user's locale.
    return (open < 0 ? type : type.left(open)).trimmed().toLower();
}

std::optional<QString> DataTypes::Family(const QString& type)
{
    const auto& table = Families();
    const auto found = table.find(Name(type));
    if (found == table.end())
        return std::nullopt;
    return found->second;
}

bool DataTypes::CanBeKey(const QString& type)
{
    const auto family = Family(type);
    if (!family)
        return false;
    if (NeverKeyFamilies.contains(*family))
        return false;
    return !IsIn(NeverKeyTypes, type);
}

bool DataTypes::IsIn(const QStringList& names, const QString& type)
{
    const QString name = Name(type);
    for (const QString& candidate : names)
        if (Ordinal::EqualsIgnoreCase(candidate, name))
            return true;
    return false;
}

} // namespace Tessary::Rowsmith
