#include "platform/ui/PlainText.h"

#include <QLabel>
#include <QTextDocument>

namespace Tessary::Platform::Ui::PlainText {

QString ToolTip(const QString& text)
{
    if (text.isEmpty() || !Qt::mightBeRichText(text))
        return text;
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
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
