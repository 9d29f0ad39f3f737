#include "Tessary.Rowsmith.Desktop/Views/SqlLineBlock.h"

#include "Tessary.Rowsmith.Desktop/Views/SqlBrushes.h"
#include "shell/Themes/ThemeSwitcher.h"

#include <QTextBlock>

namespace Tessary::Rowsmith::Desktop::Views {

SqlLineBlock::SqlLineBlock(QList<SqlLine> lines, QObject* parent) : QSyntaxHighlighter(parent), m_lines(std::move(lines))
{
    UseVariant(Tessary::Desktop::Themes::ThemeSwitcher::IsDark());
}

void SqlLineBlock::UseVariant(bool dark)
{
    m_dark = dark;
    for (std::size_t kind = 0; kind < m_formats.size(); ++kind) {
        m_formats[kind] = QTextCharFormat();
        const QColor colour = SqlBrushes::Of(SqlTokenKind(kind), dark);
        if (colour.isValid())
            m_formats[kind].setForeground(colour);
    }
}

void SqlLineBlock::highlightBlock(const QString&)
{
    const bool dark = Tessary::Desktop::Themes::ThemeSwitcher::IsDark();
    if (dark != m_dark)
        UseVariant(dark);
    const int number = currentBlock().blockNumber();
    if (number < 0 || number >= m_lines.size())
        return;
    int at = 0;
    for (const auto& [text, kind] : m_lines[number].Pieces) {
        if (kind != SqlTokenKind::Plain)
            setFormat(at, int(text.size()), m_formats[std::size_t(kind)]);
        at += int(text.size());
    }
}

} // namespace Tessary::Rowsmith::Desktop::Views
