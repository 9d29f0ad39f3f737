#include "engine/RowsmithProjectFile.h"

#include "platform/core/Exceptions.h"
#include "platform/core/JsonPath.h"
#include "platform/core/JsonWriter.h"

namespace Tessary::Rowsmith {

namespace {

using Platform::Core::JsonValue;
namespace JsonPath = Platform::Core::JsonPath;

// The reader places objects and arrays at their opening bracket and other values after their
// last byte; a value of the wrong type is reported after the token that shows it, as for scalars.
[[noreturn]] void WrongType(const JsonValue& value, const QString& path, const char* wanted)
{
    const qint64 after = value.IsArray() || value.IsObject() ? 1 : 0;
    throw Platform::Core::JsonException(QStringLiteral("The JSON value at ") + path + QStringLiteral(" is not ") +
                                            QString::fromLatin1(wanted) + u'.',
                                        path, value.Line(), value.BytePositionInLine() + after);
}

const JsonValue* Member(const JsonValue& object, const char16_t* name)
{
    return object.MemberIgnoreCase(QString::fromUtf16(name));
}

std::optional<QString> Text(const JsonValue* value, const QString& path)
{
    if (!value || value->IsNull())
        return std::nullopt;
    if (!value->IsString())
        WrongType(*value, path, "a string");
    return value->AsString();
}

RowsmithProjectFile::Texts TextList(const JsonValue* value, const QString& path)
{
    if (!value || value->IsNull())
        return std::nullopt;
    if (!value->IsArray())
        WrongType(*value, path, "an array of strings");
    QList<std::optional<QString>> items;
    for (qsizetype i = 0; i < value->Items().size(); ++i)
        items.append(Text(&value->Items()[i], JsonPath::Index(path, i)));
    return items;
}

std::optional<RowsmithProjectDatabase> Database(const JsonValue* value, const QString& path)
{
    if (!value || value->IsNull())
        return std::nullopt;
    if (!value->IsObject())
        WrongType(*value, path, "an object");
    RowsmithProjectDatabase database;
    database.Server = Text(Member(*value, u"server"), JsonPath::Member(path, QStringLiteral("server")));
    database.Database = Text(Member(*value, u"database"), JsonPath::Member(path, QStringLiteral("database")));
    database.SignIn = Text(Member(*value, u"signIn"), JsonPath::Member(path, QStringLiteral("signIn")));
    database.User = Text(Member(*value, u"user"), JsonPath::Member(path, QStringLiteral("user")));
    if (const JsonValue* trust = Member(*value, u"trustServerCertificate")) {
        if (!trust->IsBool())
            WrongType(*trust, JsonPath::Member(path, QStringLiteral("trustServerCertificate")), "true or false");
        database.TrustServerCertificate = trust->AsBool();
    }
    return database;
}

const JsonValue* Object(const JsonValue* value, const QString& path)
{
    if (!value || value->IsNull())
        return nullptr;
    if (!value->IsObject())
        WrongType(*value, path, "an object");
    return value;
}

void WriteTexts(Platform::Core::JsonWriter& writer, const QList<std::optional<QString>>& items)
{
    writer.StartArray();
    for (const auto& item : items) {
        if (item)
            writer.String(*item);
        else
            writer.Null();
    }
    writer.EndArray();
}

void WriteDatabase(Platform::Core::JsonWriter& writer, const RowsmithProjectDatabase& database)
{
    writer.StartObject();
    const auto text = [&](const char* name, const std::optional<QString>& value) {
        if (value) {
            writer.Name(QString::fromLatin1(name));
            writer.String(*value);
        }
    };
    text("server", database.Server);
    text("database", database.Database);
    text("signIn", database.SignIn);
    text("user", database.User);
    if (database.TrustServerCertificate) {
        writer.Name(QStringLiteral("trustServerCertificate"));
        writer.Bool(true);
    }
    writer.EndObject();
}

} // namespace

RowsmithProjectFile RowsmithProjectFile::FromJson(const JsonValue& document)
{
    RowsmithProjectFile file;
    // The literal null reads as nothing at all.
    if (document.IsNull())
        return file;
    const QString root = QString::fromUtf16(JsonPath::Root);
    if (!document.IsObject())
        WrongType(document, root, "an object");
    file.Source = Database(Member(document, u"source"), JsonPath::Member(root, QStringLiteral("source")));
    file.Target = Database(Member(document, u"target"), JsonPath::Member(root, QStringLiteral("target")));
    file.Include = TextList(Member(document, u"include"), JsonPath::Member(root, QStringLiteral("include")));
    file.Exclude = TextList(Member(document, u"exclude"), JsonPath::Member(root, QStringLiteral("exclude")));
    const QString keysPath = JsonPath::Member(root, QStringLiteral("keys"));
    if (const JsonValue* keys = Object(Member(document, u"keys"), keysPath)) {
        file.Keys.emplace();
        for (const auto& [name, value] : keys->Members())
            file.Keys->append({name, TextList(&value, JsonPath::Member(keysPath, name))});
    }
    const QString wherePath = JsonPath::Member(root, QStringLiteral("where"));
    if (const JsonValue* where = Object(Member(document, u"where"), wherePath)) {
        file.Where.emplace();
        for (const auto& [name, value] : where->Members())
            file.Where->append({name, Text(&value, JsonPath::Member(wherePath, name))});
    }
    return file;
}

QByteArray RowsmithProjectFile::ToJson() const
{
    Platform::Core::JsonWriter writer({true, QStringLiteral("  "), QStringLiteral("\r\n"), Platform::Core::JsonEscaping::Relaxed});
    writer.StartObject();
    if (Source) {
        writer.Name(QStringLiteral("source"));
        WriteDatabase(writer, *Source);
    }
    if (Target) {
        writer.Name(QStringLiteral("target"));
        WriteDatabase(writer, *Target);
    }
    if (Include) {
        writer.Name(QStringLiteral("include"));
        WriteTexts(writer, *Include);
    }
    if (Exclude) {
        writer.Name(QStringLiteral("exclude"));
        WriteTexts(writer, *Exclude);
    }
    if (Keys) {
        writer.Name(QStringLiteral("keys"));
        writer.StartObject();
        for (const auto& [name, columns] : *Keys) {
            writer.Name(name);
            if (columns)
                WriteTexts(writer, *columns);
            else
                writer.Null();
        }
        writer.EndObject();
    }
    if (Where) {
        writer.Name(QStringLiteral("where"));
        writer.StartObject();
        for (const auto& [name, condition] : *Where) {
            writer.Name(name);
            if (condition)
                writer.String(*condition);
            else
                writer.Null();
        }
        writer.EndObject();
    }
    writer.EndObject();
    return writer.Bytes();
}

} // namespace Tessary::Rowsmith
