#pragma once

#include "Tessary.Rowsmith.Desktop/Views/SqlLine.h"

#include <QList>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>
#include <array>

namespace Tessary::Rowsmith::Desktop::Views {

// Colours a document whose block n shows line n of the given lines: each non-plain piece gets the
// foreground of its kind in the theme variant in force (light or dark) when it is highlighted.
class SqlLineBlock : public QSyntaxHighlighter {
    Q_OBJECT
public:
    SqlLineBlock(QList<SqlLine> lines, QObject* parent = nullptr);

    // Whether the colours in use are the dark ones.
    bool IsDark() const { return m_dark; }

protected:
    void highlightBlock(const QString& text) override;

private:
    void UseVariant(bool dark);

    QList<SqlLine> m_lines;
    bool m_dark = false;
    std::array<QTextCharFormat, 6> m_formats;
};

} // namespace Tessary::Rowsmith::Desktop::Views
