#include "platform/ui/PlainText.h"

#include <QLabel>
#include <QTextDocument>

namespace Tessary::Platform::Ui::PlainText {

QString ToolTip(const QString& text)
{
    if (text.isEmpty() || !Qt::mightBeRichText(text))
        return text;
    // Escaped and laid out pre-wrap: markup shows literally, runs of spaces and tabs (aligned
    // columns, SQL text) stay, and long lines still wrap.
    QString escaped = text.toHtmlEscaped();
    escaped.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    escaped.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    return QStringLiteral("<p style=\"white-space:pre-wrap\">") + escaped + QStringLiteral("</p>");
}

void SetToolTip(QWidget* widget, const QString& text)
{
    widget->setToolTip(ToolTip(text));
}

void SetLabel(QLabel* label, const QString& text)
{
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
}

} // namespace Tessary::Platform::Ui::PlainText
