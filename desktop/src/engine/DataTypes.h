#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace Tessary::Rowsmith {

// SQL Server type names, their families and the fixed sets the engine consults.
class DataTypes {
public:
    DataTypes() = delete;

    // The text before its first "(", trimmed and lower-cased: "NVarChar(50) " gives "nvarchar".
    static QString Name(const QString& type);
    // The family of the base name ("integer", "text", ...), or none (rowversion among others).
    static std::optional<QString> Family(const QString& type);
    // Whether a column of this type may be one of a row key's columns.
    static bool CanBeKey(const QString& type);

    static const QStringList NeverKeyFamilies;
    static const QStringList NeverKeyTypes;
    static const QStringList RowVersionTypes;
    static const QStringList ClrTypes;
    static const QStringList UnicodeTypes;

    // Whether the base name of type is one of names (all lower case), ignoring case.
    static bool IsIn(const QStringList& names, const QString& type);
};

} // namespace Tessary::Rowsmith
