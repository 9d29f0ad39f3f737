#pragma once

#include "Tessary.Rowsmith.Desktop/Views/SqlLine.h"
#include "Tessary.Rowsmith.Desktop/Views/SqlToken.h"

#include <QList>
#include <QString>
#include <QStringView>

namespace Tessary::Rowsmith::Desktop::Views {

// A lexical T-SQL tokenizer for colouring: comments, strings, bracketed names, numbers, words and
// a fixed keyword set; nothing of the grammar. Every text gives tokens, unclosed constructs
// running to the end.
class SqlTokens {
public:
    // Tokens covering the whole text without gaps or overlaps; neighbours of one kind merged.
    static QList<SqlToken> Split(QStringView text);
    // One line per line feed-separated line of the text (so always at least one), each holding the
    // pieces of the tokens on it; carriage returns at the end of a piece are dropped.
    static QList<SqlLine> Lines(QStringView text);
    // Whether a whole word is one of the fixed keywords (ignoring case) or starts with "@@".
    static bool IsKeyword(QStringView word);
};

} // namespace Tessary::Rowsmith::Desktop::Views
