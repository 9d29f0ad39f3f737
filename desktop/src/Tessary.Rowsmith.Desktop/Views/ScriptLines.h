#pragma once

#include "Tessary.Rowsmith.Desktop/Views/SqlLine.h"

#include <QList>
#include <QPlainTextEdit>

namespace Tessary::Rowsmith::Desktop::Views {

class SqlLineBlock;

// The script window's read-only, unwrapped, monospace view of a script's lines, coloured as
// T-SQL. Block n of its document is line n; a change between the light and dark palette
// colours it again.
class ScriptLines : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit ScriptLines(const QList<SqlLine>& lines, QWidget* parent = nullptr);

    // The lines joined by line feeds, every character the text document would take as a break
    // (carriage return, line and paragraph separators, frame marks) shown as a same-length
    // stand-in, so that line n stays block n and every piece keeps its offset.
    static QString DisplayText(const QList<SqlLine>& lines);

    SqlLineBlock* Highlighter() const { return m_highlighter; }

protected:
    void changeEvent(QEvent* event) override;

private:
    SqlLineBlock* m_highlighter;
};

} // namespace Tessary::Rowsmith::Desktop::Views
