/*
 * Shows optional text in a word-wrapped label inside a scroll area whose height follows the text
 * up to a line limit. SetText changes the text and visibility, FittedHeight works out the height,
 * and the size hints pass it to the layout. Whatever changes that height has to call
 * updateGeometry, or the layout keeps the old one.
 */
#include "Tessary.Rowsmith.Desktop/Views/ShortTextBox.h"

#include "platform/ui/Binder.h"
#include "platform/ui/PlainText.h"
#include "platform/ui/StyleClass.h"

#include <QLabel>
#include <QResizeEvent>
#include <QScrollBar>

namespace Tessary::Rowsmith::Desktop::Views {

ShortTextBox::ShortTextBox(const QString& name, const QString& styleClass, int lines, QWidget* parent)
    : QScrollArea(parent), m_label(new QLabel), m_lines(lines)
{
    setObjectName(name + QStringLiteral("Box"));
    m_label->setObjectName(name);
    m_label->setWordWrap(true);
    // Markup in a message, such as <b>, shows as typed instead of being interpreted.
    m_label->setTextFormat(Qt::PlainText);
    m_label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    if (!styleClass.isEmpty())
        Platform::Ui::StyleClass::Add(m_label, styleClass);
    setWidget(m_label);
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Fixed makes the layout use the height from sizeHint exactly, neither stretching nor
    // squeezing the box.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The text sits on whatever the box is on.
    m_label->setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    hide();
}

void ShortTextBox::SetText(const std::optional<QString>& text)
{
    Platform::Ui::PlainText::SetLabel(m_label, text.value_or(QString()));
    setVisible(text.has_value());
    updateGeometry();
}

void ShortTextBox::Bind(Platform::Ui::Binder& binder, Platform::Mvvm::ViewModelBase& model, std::string_view name,
                        std::function<std::optional<QString>()> text)
{
    binder.Watch(model, name, [this, text = std::move(text)] { SetText(text()); });
}

// With 4 lines of 16 pixels and no margins or frame, the limit is 64: two wrapped lines take 32,
// ten take 64 and scroll. When the label gives no height for the width, its own size hint is used,
// under the same limit.
int ShortTextBox::FittedHeight(int width) const
{
    const QMargins margins = m_label->contentsMargins();
    const int most = m_lines * m_label->fontMetrics().lineSpacing() + margins.top() + margins.bottom();
    const int text = m_label->heightForWidth(std::max(1, width - 2 * frameWidth()));
    return std::min(text > 0 ? text : m_label->sizeHint().height(), most) + 2 * frameWidth();
}

QSize ShortTextBox::sizeHint() const
{
    return QSize(std::min(m_label->sizeHint().width(), 600), FittedHeight(width() > 0 ? width() : 600));
}

QSize ShortTextBox::minimumSizeHint() const
{
    return QSize(40, sizeHint().height());
}

void ShortTextBox::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    // A new width wraps the text differently. The layout is asked again only if the fitted height
    // really differs, so a resize that already fits does not start another layout pass.
    if (event->oldSize().width() != event->size().width() && FittedHeight(event->size().width()) != event->size().height())
        updateGeometry();
}

} // namespace Tessary::Rowsmith::Desktop::Views
