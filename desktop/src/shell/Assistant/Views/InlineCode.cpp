#include "shell/Assistant/Views/InlineCode.h"

#include "shell/Assistant/ViewModels/AssistantBlocks.h"
#include "shell/Styles/ThemeBrushes.h"
#include "shell/Themes/ThemeSwitcher.h"

#include <QEvent>
#include <QLabel>
#include <QPointer>

namespace Tessary::Desktop::Views {
namespace {

constexpr const char* TextProperty = "inlineCodeText";

// Re-shows the label's text when the palette or style changes, so the code background follows.
class ThemeFollower : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if ((event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) && !m_showing) {
            if (auto* label = qobject_cast<QLabel*>(watched)) {
                m_showing = true;
                InlineCode::Show(label, label->property(TextProperty).toString());
                m_showing = false;
            }
        }
        return false;
    }

private:
    bool m_showing = false;
};

} // namespace

const QString& InlineCode::FontFamily()
{
    static const QString family = QStringLiteral("Cascadia Mono, Consolas, Menlo, DejaVu Sans Mono, monospace");
    return family;
}

QString InlineCode::Markup(const QString& text, const QString& background)
{
    QString families;
    for (const QString& family : FontFamily().split(QStringLiteral(", ")))
        families += (families.isEmpty() ? QString() : QStringLiteral(", ")) + u'\'' + family + u'\'';
    QString html = QStringLiteral("<span style=\"white-space: pre-wrap;\">");
    for (const ViewModels::AssistantSpan& span : ViewModels::AssistantBlocks::Spans(text)) {
        const QString escaped = span.Text.toHtmlEscaped();
        if (span.IsCode)
            html += QStringLiteral("<span style=\"font-family: %1; background-color: %2;\">").arg(families, background) +
                    escaped + QStringLiteral("</span>");
        else
            html += escaped;
    }
    return html + QStringLiteral("</span>");
}

void InlineCode::Show(QLabel* label, const QString& text)
{
    label->setProperty(TextProperty, text);
    if (!label->findChild<ThemeFollower*>(QString(), Qt::FindDirectChildrenOnly)) {
        auto* follower = new ThemeFollower(label);
        label->installEventFilter(follower);
    }
    label->setOpenExternalLinks(false);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    bool hasCode = false;
    for (const ViewModels::AssistantSpan& span : ViewModels::AssistantBlocks::Spans(text))
        hasCode = hasCode || span.IsCode;
    if (!hasCode) {
        label->setTextFormat(Qt::PlainText);
        label->setText(text);
        return;
    }
    const Styles::ThemeBrushes brushes =
        Themes::ThemeSwitcher::IsDark() ? Styles::ThemeBrushes::Dark() : Styles::ThemeBrushes::Light();
    label->setTextFormat(Qt::RichText);
    label->setText(Markup(text, brushes.ChromeMediumLow.name(QColor::HexRgb)));
}

} // namespace Tessary::Desktop::Views
