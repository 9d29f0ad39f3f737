#include "Tessary.Rowsmith.Desktop/Services/ComparisonJsonContext.h"

#include "platform/core/Exceptions.h"
#include "platform/core/JsonRead.h"
#include "platform/core/JsonReader.h"
#include "platform/core/JsonWriter.h"
#include "platform/core/OrdinalText.h"

namespace Tessary::Rowsmith::Desktop::Services {
namespace {

using Platform::Core::JsonValue;
using Platform::Core::JsonWriter;
using Sql::SqlSignIn;
using Sql::SqlTarget;
namespace JsonRead = Platform::Core::JsonRead;

// Calls body for a member that is present and not null.
template <class Body>
void IfGiven(const JsonValue& object, const QString& name, Body body)
{
    if (const JsonValue* value = object.Member(name); value && !value->IsNull())
        body(*value);
}

bool ReadBool(const JsonValue& value, const QString& path)
{
    if (!value.IsBool())
        JsonRead::WrongKind(value, path, QStringLiteral("true or false"));
    return value.AsBool();
}

SqlSignIn ReadSignIn(const JsonValue& value, const QString& path)
{
    std::optional<qint64> number;
    if (value.IsNumber()) {
        number = value.ToInt64();
    } else if (value.IsString()) {
        const QString name = value.AsString().trimmed();
        for (SqlSignIn signIn : {SqlSignIn::Entra, SqlSignIn::Windows, SqlSignIn::SqlLogin})
            if (Platform::Core::OrdinalText::EqualsIgnoreCase(name, Sql::ToString(signIn)))
                return signIn;
        bool ok = false;
        const qint64 parsed = name.toLongLong(&ok);
        if (ok)
            number = parsed;
    }
    // A number is only one of the three members: any other would be a sign-in nobody can use.
    if (number && *number >= 0 && *number <= 2)
        return static_cast<SqlSignIn>(*number);
    JsonRead::WrongKind(value, path, QStringLiteral("Entra, Windows or SqlLogin"));
}

QStringList ReadTexts(const JsonValue& value, const QString& path)
{
    QStringList texts;
    const auto& items = JsonRead::Array(value, path);
    for (qsizetype i = 0; i < items.size(); ++i)
        texts.append(JsonRead::String(items[i], path + u'[' + QString::number(i) + u']'));
    return texts;
}

std::optional<SqlTarget> ReadTarget(const JsonValue& comparison, const QString& name, const QString& parent)
{
    const JsonValue* value = comparison.Member(name);
    if (!value || value->IsNull())
        return std::nullopt;
    const QString path = parent + u'.' + name;
    const JsonValue& object = JsonRead::Object(*value, path);
    SqlTarget target;
    target.Server = JsonRead::OptionalString(object, QStringLiteral("server"), path).value_or(QString());
    target.Database = JsonRead::OptionalString(object, QStringLiteral("database"), path).value_or(QString());
    IfGiven(object, QStringLiteral("signIn"), [&](const JsonValue& v) { target.SignIn = ReadSignIn(v, path + QStringLiteral(".signIn")); });
    IfGiven(object, QStringLiteral("trustServerCertificate"),
            [&](const JsonValue& v) { target.TrustServerCertificate = ReadBool(v, path + QStringLiteral(".trustServerCertificate")); });
    target.UserName = JsonRead::OptionalString(object, QStringLiteral("userName"), path);
    if (target.Server.trimmed().isEmpty() || target.Database.trimmed().isEmpty())
        return std::nullopt;
    return target;
}

std::optional<SavedComparison> ReadComparison(const JsonValue& value, const QString& path)
{
    const JsonValue& object = JsonRead::Object(value, path);
    // Both sides are read first so that a wrong type anywhere is found, whatever gets dropped.
    const std::optional<SqlTarget> source = ReadTarget(object, QStringLiteral("source"), path);
    const std::optional<SqlTarget> target = ReadTarget(object, QStringLiteral("target"), path);
    SavedComparison saved;
    IfGiven(object, QStringLiteral("include"), [&](const JsonValue& v) { saved.Include = ReadTexts(v, path + QStringLiteral(".include")); });
    IfGiven(object, QStringLiteral("exclude"), [&](const JsonValue& v) { saved.Exclude = ReadTexts(v, path + QStringLiteral(".exclude")); });
    IfGiven(object, QStringLiteral("keys"), [&](const JsonValue& v) {
        for (const auto& [table, columns] : JsonRead::Object(v, path + QStringLiteral(".keys")).Members())
            saved.Keys.Set(table, ReadTexts(columns, path + QStringLiteral(".keys.") + table));
    });
    IfGiven(object, QStringLiteral("where"), [&](const JsonValue& v) {
        for (const auto& [table, filter] : JsonRead::Object(v, path + QStringLiteral(".where")).Members())
            saved.Where.Set(table, JsonRead::String(filter, path + QStringLiteral(".where.") + table));
    });
    if (!source || !target)
        return std::nullopt;
    saved.Source = *source;
    saved.Target = *target;
    return saved;
}

SyncDefaults ReadSync(const JsonValue& value)
{
    const QString path = QStringLiteral("$.sync");
    const JsonValue& object = JsonRead::Object(value, path);
    SyncDefaults sync;
    IfGiven(object, QStringLiteral("backUp"), [&](const JsonValue& v) { sync.BackUp = ReadBool(v, path + QStringLiteral(".backUp")); });
    IfGiven(object, QStringLiteral("compareAfter"),
            [&](const JsonValue& v) { sync.CompareAfter = ReadBool(v, path + QStringLiteral(".compareAfter")); });
    IfGiven(object, QStringLiteral("keepScript"), [&](const JsonValue& v) { sync.KeepScript = ReadBool(v, path + QStringLiteral(".keepScript")); });
    sync.ScriptFolder = JsonRead::OptionalString(object, QStringLiteral("scriptFolder"), path);
    return sync;
}

void WriteText(JsonWriter& writer, const std::optional<QString>& value)
{
    value ? writer.String(*value) : writer.Null();
}

void WriteTexts(JsonWriter& writer, const QStringList& texts)
{
    writer.StartArray();
    for (const QString& text : texts)
        writer.String(text);
    writer.EndArray();
}

void WriteTarget(JsonWriter& writer, const SqlTarget& target)
{
    writer.StartObject();
    writer.Name(QStringLiteral("server"));
    writer.String(target.Server);
    writer.Name(QStringLiteral("database"));
    writer.String(target.Database);
    writer.Name(QStringLiteral("signIn"));
    writer.String(Sql::ToString(target.SignIn));
    writer.Name(QStringLiteral("trustServerCertificate"));
    writer.Bool(target.TrustServerCertificate);
    writer.Name(QStringLiteral("userName"));
    WriteText(writer, target.UserName);
    writer.EndObject();
}

void WriteComparison(JsonWriter& writer, const SavedComparison& saved)
{
    writer.StartObject();
    writer.Name(QStringLiteral("source"));
    WriteTarget(writer, saved.Source);
    writer.Name(QStringLiteral("target"));
    WriteTarget(writer, saved.Target);
    writer.Name(QStringLiteral("include"));
    WriteTexts(writer, saved.Include);
    writer.Name(QStringLiteral("exclude"));
    WriteTexts(writer, saved.Exclude);
    writer.Name(QStringLiteral("keys"));
    writer.StartObject();
    for (const auto& [table, columns] : saved.Keys) {
        writer.Name(table);
        WriteTexts(writer, columns);
    }
    writer.EndObject();
    writer.Name(QStringLiteral("where"));
    writer.StartObject();
    for (const auto& [table, filter] : saved.Where) {
        writer.Name(table);
        writer.String(filter);
    }
    writer.EndObject();
    writer.EndObject();
}

} // namespace

QByteArray ComparisonJsonContext::Serialize(const ComparisonList& list)
{
    JsonWriter writer({.Indented = true});
    writer.StartObject();
    writer.Name(QStringLiteral("comparisons"));
    writer.StartArray();
    for (const SavedComparison& saved : list.Comparisons)
        WriteComparison(writer, saved);
    writer.EndArray();
    writer.Name(QStringLiteral("sync"));
    if (list.Sync) {
        writer.StartObject();
        writer.Name(QStringLiteral("backUp"));
        writer.Bool(list.Sync->BackUp);
        writer.Name(QStringLiteral("compareAfter"));
        writer.Bool(list.Sync->CompareAfter);
        writer.Name(QStringLiteral("keepScript"));
        writer.Bool(list.Sync->KeepScript);
        writer.Name(QStringLiteral("scriptFolder"));
        WriteText(writer, list.Sync->ScriptFolder);
        writer.EndObject();
    } else {
        writer.Null();
    }
    writer.EndObject();
    return writer.Bytes();
}

std::optional<ComparisonList> ComparisonJsonContext::Deserialize(const QByteArray& utf8)
{
    const JsonValue document = Platform::Core::JsonReader::Parse(utf8);
    if (document.IsNull())
        return std::nullopt;
    const JsonValue& root = JsonRead::Object(document, QStringLiteral("$"));
    ComparisonList list;
    IfGiven(root, QStringLiteral("comparisons"), [&](const JsonValue& v) {
        const auto& items = JsonRead::Array(v, QStringLiteral("$.comparisons"));
        for (qsizetype i = 0; i < items.size(); ++i)
            if (auto saved = ReadComparison(items[i], QStringLiteral("$.comparisons[") + QString::number(i) + u']'))
                list.Comparisons.append(std::move(*saved));
    });
    IfGiven(root, QStringLiteral("sync"), [&](const JsonValue& v) { list.Sync = ReadSync(v); });
    return list;
}

} // namespace Tessary::Rowsmith::Desktop::Services
