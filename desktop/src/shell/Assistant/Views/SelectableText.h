#pragma once

#include <QLabel>

namespace Tessary::Desktop::Views {

// A selectable, wrapping plain-text label: what the model or a server wrote is shown literally.
inline QLabel* SelectableText(QWidget* parent = nullptr)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setOpenExternalLinks(false);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return label;
}

} // namespace Tessary::Desktop::Views
