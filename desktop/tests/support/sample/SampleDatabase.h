#pragma once

#include "support/tds/Column.h"
#include "support/tds/Response.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The small source and target databases the sample servers serve: a table that differs (enough
// rows to page through), one that is the same on both sides, one without a key and one whose
// read fails on the target.
namespace Sample {

// One column as the catalog describes it and as a row read sends it.
struct SampleColumn {
    QString name;
    QString type;          // the catalog's type name ("int", "nvarchar", …)
    int length = 4;        // bytes, as sys.columns gives them
    int precision = 10;
    int scale = 0;
    bool nullable = false;
    Tessary::Tests::Tds::Column wire;
};

struct SampleTable {
    int id = 0;
    QString schema = QStringLiteral("dbo");
    QString name;
    QList<SampleColumn> columns;
    QStringList key;       // the primary key's columns; empty: no key at all
    std::vector<Tessary::Tests::Tds::Row> rows; // in key order
    std::optional<Tessary::Tests::Tds::Message> readError; // what a row read gets instead of rows

    QString FullName() const { return schema + u'.' + name; }
    int ColumnIndex(const QString& column) const;
};

struct SampleDatabase {
    QString name;
    QList<SampleTable> tables;

    const SampleTable* Find(const QString& schema, const QString& name) const;
};

SampleDatabase Source();
SampleDatabase Target();

// The sign-in both servers take.
inline constexpr const char* UserName = "rowsmith";
inline constexpr const char* Password = "Sample-Pa55word!";

} // namespace Sample
