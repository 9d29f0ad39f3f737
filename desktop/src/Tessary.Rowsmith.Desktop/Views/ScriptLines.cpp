#include "Tessary.Rowsmith.Desktop/Views/ScriptLines.h"

#include "Tessary.Rowsmith.Desktop/Views/SqlLineBlock.h"
#include "shell/Themes/ThemeSwitcher.h"

#include <QEvent>
#include <QFont>

namespace Tessary::Rowsmith::Desktop::Views {
namespace {

QChar StandIn(QChar c)
{
    switch (c.unicode()) {
    case u'\r':
        return QChar(0x240D); // SYMBOL FOR CARRIAGE RETURN
    case 0x2028:
        return QChar(0x2424); // SYMBOL FOR NEWLINE
    case 0x2029:
        return QChar(0x00B6); // PILCROW SIGN
    case 0xFDD0:
    case 0xFDD1:
        return QChar(QChar::ReplacementCharacter);
    default:
        return c;
    }
}

} // namespace

QString ScriptLines::DisplayText(const QList<SqlLine>& lines)
{
    qsizetype size = lines.size();
    for (const SqlLine& line : lines)
        for (const auto& piece : line.Pieces)
            size += piece.first.size();
    QString text;
    text.reserve(size);
    for (qsizetype n = 0; n < lines.size(); ++n) {
        if (n > 0)
            text += u'\n';
        for (const auto& piece : lines[n].Pieces)
            for (QChar c : piece.first)
                text += StandIn(c);
    }
    return text;
}

ScriptLines::ScriptLines(const QList<SqlLine>& lines, QWidget* parent)
    : QPlainTextEdit(parent), m_highlighter(new SqlLineBlock(lines, this))
{
    setObjectName(QStringLiteral("ScriptLines"));
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setUndoRedoEnabled(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QFont mono;
    mono.setFamilies({QStringLiteral("Cascadia Mono"), QStringLiteral("Consolas"), QStringLiteral("Menlo"),
                      QStringLiteral("DejaVu Sans Mono")});
    mono.setStyleHint(QFont::Monospace);
    mono.setFixedPitch(true);
    mono.setPixelSize(12);
    setFont(mono);
    document()->setDocumentMargin(8);
    // Highlighting follows the text's insertion, once, in the same call.
    m_highlighter->setDocument(document());
    setPlainText(DisplayText(lines));
}

void ScriptLines::changeEvent(QEvent* event)
{
    QPlainTextEdit::changeEvent(event);
    if ((event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange) &&
        m_highlighter->IsDark() != Tessary::Desktop::Themes::ThemeSwitcher::IsDark())
        m_highlighter->rehighlight();
}

} // namespace Tessary::Rowsmith::Desktop::Views
