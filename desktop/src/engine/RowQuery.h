#pragma once

#include "engine/TablePair.h"

#include <QString>

#include <optional>

namespace Tessary::Rowsmith {

// The key-ordered SELECT of each side of a table pair: both sides return the compared columns in
// the same order, text keys sorted by the binary code-point collation on their Unicode form.
class RowQuery {
public:
    RowQuery() = delete;

    // RowsmithException when the filter is refused; nothing has reached a server then.
    static QString Select(const TablePair& pair, bool target, const std::optional<QString>& where);
    // [schema].[name].
    static QString Name(const Sql::Schema::TableInfo& table);
    static QString Expression(const QString& name, const QString& type);
    static QString Order(const QString& name, const QString& type);
};

} // namespace Tessary::Rowsmith
