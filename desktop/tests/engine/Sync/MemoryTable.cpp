#include "engine/Sync/MemoryTable.h"

#include "engine/DataValues.h"
#include "platform/core/OrdinalText.h"

#include <algorithm>
#include <stdexcept>

namespace Tessary::Rowsmith::Testing {

namespace {

[[noreturn]] void Refuse(const QString& why, const QString& sql)
{
    throw std::runtime_error((why + QStringLiteral(": ") + sql).toStdString());
}

// Equal as a key of the column's default, case-insensitive collation: trailing spaces and case aside.
bool SameUnderCollation(ValueKind kind, const DataValue& a, const DataValue& b)
{
    if (IsNull(a) || IsNull(b))
        return IsNull(a) && IsNull(b);
    if (kind != ValueKind::Text)
        return DataValues::Same(kind, a, b);
    return Platform::Core::OrdinalText::EqualsIgnoreCase(DataValues::TrimEnd(std::get<QString>(a)),
                                                         DataValues::TrimEnd(std::get<QString>(b)));
}

} // namespace

// Tokens of the planner's statements: [names], N'texts', numbers, words and punctuation.
class MemoryTable::Parser {
public:
    Parser(const QString& sql) : m_sql(sql) {}

    bool AtEnd() { Skip(); return m_at >= m_sql.size(); }
    bool Next(QStringView word)
    {
        Skip();
        if (m_sql.mid(m_at, word.size()) != word)
            return false;
        m_at += word.size();
        return true;
    }
    void Expect(QStringView word)
    {
        if (!Next(word))
            Refuse(QStringLiteral("Expected ") + word.toString() + QStringLiteral(" at ") + QString::number(m_at), m_sql);
    }
    bool PeekName() { Skip(); return m_at < m_sql.size() && m_sql[m_at] == u'['; }
    QString Name()
    {
        Skip();
        if (m_at >= m_sql.size() || m_sql[m_at] != u'[')
            Refuse(QStringLiteral("Expected a name"), m_sql);
        QString name;
        for (++m_at; m_at < m_sql.size(); ++m_at) {
            if (m_sql[m_at] == u']') {
                if (m_at + 1 < m_sql.size() && m_sql[m_at + 1] == u']') {
                    name += u']';
                    ++m_at;
                    continue;
                }
                ++m_at;
                return name;
            }
            name += m_sql[m_at];
        }
        Refuse(QStringLiteral("An open name"), m_sql);
    }
    DataValue Literal()
    {
        Skip();
        if (Next(u"NULL"))
            return std::monostate{};
        if (m_at < m_sql.size() && (m_sql[m_at] == u'N' || m_sql[m_at] == u'\'')) {
            if (m_sql[m_at] == u'N')
                ++m_at;
            if (m_at >= m_sql.size() || m_sql[m_at] != u'\'')
                Refuse(QStringLiteral("Expected a text"), m_sql);
            QString text;
            for (++m_at; m_at < m_sql.size(); ++m_at) {
                if (m_sql[m_at] == u'\'') {
                    if (m_at + 1 < m_sql.size() && m_sql[m_at + 1] == u'\'') {
                        text += u'\'';
                        ++m_at;
                        continue;
                    }
                    ++m_at;
                    return text;
                }
                text += m_sql[m_at];
            }
            Refuse(QStringLiteral("An open text"), m_sql);
        }
        const qsizetype start = m_at;
        if (m_at < m_sql.size() && m_sql[m_at] == u'-')
            ++m_at;
        while (m_at < m_sql.size() && m_sql[m_at].isDigit())
            ++m_at;
        bool ok = false;
        const qint64 n = m_sql.mid(start, m_at - start).toLongLong(&ok);
        if (!ok)
            Refuse(QStringLiteral("Expected a literal"), m_sql);
        return n;
    }
    void Table(const QString& expected)
    {
        const QString schema = Name();
        Expect(u".");
        if (schema + u'.' + Name() != expected)
            Refuse(QStringLiteral("Another table"), m_sql);
    }

private:
    void Skip()
    {
        while (m_at < m_sql.size() && (m_sql[m_at] == u' ' || m_sql[m_at] == u'\r' || m_sql[m_at] == u'\n'))
            ++m_at;
    }

    const QString& m_sql;
    qsizetype m_at = 0;
};

int MemoryTable::ColumnNamed(const QString& name) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].Name == name)
            return i;
    throw std::runtime_error(("No column " + name).toStdString());
}

bool MemoryTable::Keeps(const DataRow& row) const
{
    if (!Filter)
        return true;
    const DataValue& v = row[Filter->first];
    return !IsNull(v) && std::get<qint64>(v) == Filter->second;
}

QList<DataRow> MemoryTable::Ordered(bool filtered) const
{
    QList<DataRow> rows;
    for (const DataRow& row : Rows)
        if (!filtered || Keeps(row))
            rows.append(row);
    std::stable_sort(rows.begin(), rows.end(), [&](const DataRow& a, const DataRow& b) {
        for (int k : m_key)
            if (const int c = DataValues::Order(m_columns[k].Kind, a[k], b[k]); c != 0)
                return c < 0;
        return false;
    });
    return rows;
}

void MemoryTable::CheckUnique() const
{
    if (!m_uniqueKey)
        return;
    for (int i = 0; i < Rows.size(); ++i)
        for (int j = i + 1; j < Rows.size(); ++j) {
            bool same = true;
            for (int k : m_key)
                same = same && SameUnderCollation(m_columns[k].Kind, Rows[i][k], Rows[j][k]);
            if (same)
                throw std::runtime_error(("Violation of the unique key of " + m_name).toStdString());
        }
}

bool MemoryTable::Matches(const DataRow& row, const QList<Term>& terms) const
{
    for (const Term& term : terms) {
        const DataValue& v = row[term.Column];
        if (!term.Value) {
            if (!IsNull(v))
                return false;
            continue;
        }
        // "= NULL" matches nothing, as in SQL.
        if (IsNull(v) || IsNull(*term.Value) || !SameUnderCollation(m_columns[term.Column].Kind, v, *term.Value))
            return false;
        if (term.Binary && !DataValues::Same(ValueKind::Text, v, *term.Value))
            return false;
    }
    return Keeps(row) || !Filter;
}

int MemoryTable::OnlyRow(const QList<Term>& terms, const QString& sql) const
{
    int found = -1;
    for (int i = 0; i < Rows.size(); ++i) {
        if (!Matches(Rows[i], terms))
            continue;
        if (found >= 0)
            Refuse(QStringLiteral("The statement hits several rows"), sql);
        found = i;
    }
    if (found < 0)
        Refuse(QStringLiteral("The statement hits no row"), sql);
    return found;
}

void MemoryTable::StatementAsync(const QString& sql, Platform::Core::CancellationToken)
{
    Parser p(sql);
    const auto where = [&]() {
        p.Expect(u"WHERE");
        QList<Term> terms;
        bool filtered = false;
        do {
            if (!p.PeekName()) {
                p.Expect(u"(");
                const int column = ColumnNamed(p.Name());
                p.Expect(u"=");
                const DataValue value = p.Literal();
                p.Expect(u")");
                if (!Filter || Filter->first != column || std::get<qint64>(value) != Filter->second)
                    Refuse(QStringLiteral("Another filter"), sql);
                filtered = true;
                break;
            }
            Term term{ColumnNamed(p.Name()), std::nullopt};
            if (p.Next(u"IS")) {
                p.Expect(u"NULL");
            } else {
                p.Expect(u"=");
                term.Value = p.Literal();
                if (m_columns[term.Column].Kind == ValueKind::Text) {
                    p.Expect(u"AND");
                    if (p.Name() != m_columns[term.Column].Name)
                        Refuse(QStringLiteral("A binary term of another column"), sql);
                    p.Expect(u"=");
                    p.Expect(u"(");
                    if (!(p.Literal() == *term.Value))
                        Refuse(QStringLiteral("A binary term of another value"), sql);
                    p.Expect(u")");
                    p.Expect(u"COLLATE");
                    p.Expect(u"Latin1_General_BIN2");
                    term.Binary = true;
                }
            }
            terms.append(term);
        } while (p.Next(u"AND"));
        if (bool(Filter) != filtered)
            Refuse(QStringLiteral("The filter is missing or extra"), sql);
        p.Expect(u";");
        if (!p.AtEnd())
            Refuse(QStringLiteral("Text after the statement"), sql);
        if (terms.size() != m_key.size())
            Refuse(QStringLiteral("Not one term per key column"), sql);
        return terms;
    };

    if (p.Next(u"SET IDENTITY_INSERT")) {
        p.Table(m_name);
        m_identityInsert = p.Next(u"ON");
        if (!m_identityInsert)
            p.Expect(u"OFF");
        p.Expect(u";");
    } else if (p.Next(u"DELETE FROM")) {
        p.Table(m_name);
        Rows.removeAt(OnlyRow(where(), sql));
    } else if (p.Next(u"UPDATE")) {
        p.Table(m_name);
        p.Expect(u"SET");
        QList<std::pair<int, DataValue>> assignments;
        do {
            const int column = ColumnNamed(p.Name());
            if (m_columns[column].Identity)
                Refuse(QStringLiteral("Cannot update identity column"), sql);
            p.Expect(u"=");
            assignments.append({column, p.Literal()});
        } while (p.Next(u","));
        const int row = OnlyRow(where(), sql);
        for (const auto& [column, value] : assignments)
            Rows[row][column] = value;
    } else if (p.Next(u"INSERT INTO")) {
        p.Table(m_name);
        p.Expect(u"(");
        QList<int> columns;
        do
            columns.append(ColumnNamed(p.Name()));
        while (p.Next(u","));
        p.Expect(u")");
        p.Expect(u"VALUES");
        p.Expect(u"(");
        DataRow row(m_columns.size());
        bool identity = false;
        for (int i = 0; i < columns.size(); ++i) {
            if (i > 0)
                p.Expect(u",");
            row[columns[i]] = p.Literal();
            identity = identity || m_columns[columns[i]].Identity;
        }
        p.Expect(u")");
        p.Expect(u";");
        if (identity && !m_identityInsert)
            Refuse(QStringLiteral("An explicit identity value without IDENTITY_INSERT"), sql);
        if (columns.size() != m_columns.size())
            Refuse(QStringLiteral("Not every column"), sql);
        Rows.append(row);
    } else {
        Refuse(QStringLiteral("A statement of another shape"), sql);
    }
    CheckUnique();
}

} // namespace Tessary::Rowsmith::Testing
