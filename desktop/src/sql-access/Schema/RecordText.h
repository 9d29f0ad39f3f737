#pragma once

#include "sql-access/Schema/SchemaDateTime.h"

#include <QList>
#include <QString>
#include <QStringView>
#include <concepts>
#include <optional>

namespace Tessary::Sql::Schema {

// The records' text form: "Name { Field = value, ... }"; an absent value prints as nothing, a flag
// as True or False, and a list by its element type and count, never its elements.
class RecordText {
public:
    explicit RecordText(QStringView record) : m_text(record.toString() + QStringLiteral(" {")) {}

    template <class T>
    RecordText& Field(QStringView name, const T& value)
    {
        Append(name, TextOf(value));
        return *this;
    }

    template <class T>
    RecordText& List(QStringView name, const QList<T>& list, QStringView elementType)
    {
        Append(name, QStringLiteral("List<%1>(%2)").arg(elementType).arg(list.size()));
        return *this;
    }

    QString Done() const { return m_text + (m_first ? QStringLiteral("}") : QStringLiteral(" }")); }

    static QString TextOf(const QString& value) { return value; }
    static QString TextOf(bool value) { return value ? QStringLiteral("True") : QStringLiteral("False"); }
    static QString TextOf(qint32 value) { return QString::number(value); }
    static QString TextOf(qint64 value) { return QString::number(value); }
    static QString TextOf(const SchemaDateTime& value) { return value.ToString(); }

    template <class T>
        requires requires(const T& v) { { v.ToString() } -> std::convertible_to<QString>; }
    static QString TextOf(const T& value) { return value.ToString(); }

    template <class T>
    static QString TextOf(const std::optional<T>& value) { return value ? TextOf(*value) : QString(); }

private:
    void Append(QStringView name, const QString& value)
    {
        m_text += (m_first ? QStringLiteral(" ") : QStringLiteral(", ")) + name.toString() + QStringLiteral(" = ") + value;
        m_first = false;
    }

    QString m_text{};
    bool m_first = true;
};

} // namespace Tessary::Sql::Schema
