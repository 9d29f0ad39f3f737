#pragma once

#include "engine/Sync/ISyncWriter.h"
#include "engine/Sync/TextWriter.h"
#include "engine/TablePair.h"

#include "support/engine/SchemaBuilders.h"

#include <QStringList>

#include <functional>

// Helpers of the synchronisation tests: a writer that records every call, a text sink that keeps
// everything, and table pairs built from one table for both sides.
namespace Tessary::Rowsmith::Testing {

inline QString S(const char* text) { return QString::fromUtf8(text); }

// Every call as one entry: "begin", "comment <text>", "statement <sql>", "end".
class RecordingWriter : public ISyncWriter {
public:
    QStringList Calls;
    std::function<void(const QString&)> OnStatement;

    void BeginAsync(const SyncHeader&, Platform::Core::CancellationToken) override { Calls.append(S("begin")); }
    void CommentAsync(const QString& text, Platform::Core::CancellationToken) override { Calls.append(S("comment ") + text); }
    void StatementAsync(const QString& sql, Platform::Core::CancellationToken) override
    {
        if (OnStatement)
            OnStatement(sql);
        Calls.append(S("statement ") + sql);
    }
    void EndAsync(Platform::Core::CancellationToken) override { Calls.append(S("end")); }
};

class StringWriter : public TextWriter {
public:
    QString Text;
    int Flushes = 0;
    void Write(QStringView characters) override { Text += characters; }
    void FlushAsync(Platform::Core::CancellationToken) override { ++Flushes; }
};

// Lines joined by CR LF, each ending with one.
inline QString Lines(const QStringList& lines)
{
    QString text;
    for (const QString& line : lines)
        text += line + S("\r\n");
    return text;
}

// The table on both sides, its compared columns in order and the key by column names.
inline TablePair SamePair(const Sql::Schema::TableInfo& table, const QStringList& key)
{
    TablePair pair;
    pair.Source = table;
    pair.Target = table;
    for (const auto& column : table.Columns)
        pair.Columns.append(ColumnPair{column, column});
    for (const QString& name : key)
        for (const ColumnPair& column : pair.Columns)
            if (column.Source.Name == name)
                pair.Key.append(column);
    pair.KeyFrom = S("test");
    return pair;
}

} // namespace Tessary::Rowsmith::Testing
