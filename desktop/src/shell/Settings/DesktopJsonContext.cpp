#include "shell/Settings/DesktopJsonContext.h"

#include "platform/core/Exceptions.h"
#include "platform/core/JsonReader.h"
#include "platform/core/JsonWriter.h"

#include <limits>

namespace Tessary::Desktop::Settings {
namespace {

using Platform::Core::JsonException;
using Platform::Core::JsonValue;

[[noreturn]] void Invalid(const QString& member, const JsonValue& value, const QString& what)
{
    throw JsonException(QStringLiteral("The JSON value could not be converted to ") + what + QStringLiteral(". Path: $.") +
                            member + QStringLiteral("."),
                        QStringLiteral("$.") + member, value.Line(), value.BytePositionInLine());
}

std::optional<QString> ReadText(const QString& member, const JsonValue& value)
{
    if (value.IsNull())
        return std::nullopt;
    if (!value.IsString())
        Invalid(member, value, QStringLiteral("System.String"));
    return value.AsString();
}

bool ReadBool(const QString& member, const JsonValue& value)
{
    if (!value.IsBool())
        Invalid(member, value, QStringLiteral("System.Boolean"));
    return value.AsBool();
}

std::optional<ThemeChoice> ThemeFromInteger(std::optional<qint64> number)
{
    if (!number || *number < std::numeric_limits<std::int32_t>::min() || *number > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<ThemeChoice>(*number);
}

ThemeChoice ReadTheme(const JsonValue& value)
{
    std::optional<ThemeChoice> theme;
    if (value.IsNumber()) {
        theme = ThemeFromInteger(value.ToInt64());
    } else if (value.IsString()) {
        theme = ThemeNamed(value.AsString().trimmed());
        if (!theme) {
            bool ok = false;
            const qint64 number = value.AsString().trimmed().toLongLong(&ok);
            if (ok)
                theme = ThemeFromInteger(number);
        }
    }
    if (!theme)
        Invalid(QStringLiteral("theme"), value, QStringLiteral("Tessary.Desktop.Settings.ThemeChoice"));
    return *theme;
}

} // namespace

QByteArray DesktopJsonContext::Serialize(const DesktopSettings& settings)
{
    Platform::Core::JsonWriter writer({.Indented = true});
    auto text = [&](const std::optional<QString>& value) { value ? writer.String(*value) : writer.Null(); };
    writer.StartObject();
    writer.Name(QStringLiteral("tenantId"));
    text(settings.TenantId);
    writer.Name(QStringLiteral("rulesFile"));
    text(settings.RulesFile);
    writer.Name(QStringLiteral("useAzureCli"));
    writer.Bool(settings.UseAzureCli);
    writer.Name(QStringLiteral("theme"));
    if (const auto name = NameOf(settings.Theme))
        writer.String(*name);
    else
        writer.Number(static_cast<qint64>(settings.Theme));
    writer.Name(QStringLiteral("diagnostics"));
    writer.Bool(settings.Diagnostics);
    writer.EndObject();
    return writer.Bytes();
}

std::optional<DesktopSettings> DesktopJsonContext::Deserialize(const QByteArray& utf8)
{
    const JsonValue document = Platform::Core::JsonReader::Parse(utf8);
    if (document.IsNull())
        return std::nullopt;
    if (!document.IsObject())
        throw JsonException(QStringLiteral("The JSON value could not be converted to DesktopSettings. Path: $."),
                            QStringLiteral("$"), document.Line(), document.BytePositionInLine());
    DesktopSettings settings;
    if (const JsonValue* v = document.Member(QStringLiteral("tenantId")))
        settings.TenantId = ReadText(QStringLiteral("tenantId"), *v);
    if (const JsonValue* v = document.Member(QStringLiteral("rulesFile")))
        settings.RulesFile = ReadText(QStringLiteral("rulesFile"), *v);
    if (const JsonValue* v = document.Member(QStringLiteral("useAzureCli")))
        settings.UseAzureCli = ReadBool(QStringLiteral("useAzureCli"), *v);
    if (const JsonValue* v = document.Member(QStringLiteral("theme")))
        settings.Theme = ReadTheme(*v);
    if (const JsonValue* v = document.Member(QStringLiteral("diagnostics")))
        settings.Diagnostics = ReadBool(QStringLiteral("diagnostics"), *v);
    return settings;
}

} // namespace Tessary::Desktop::Settings
