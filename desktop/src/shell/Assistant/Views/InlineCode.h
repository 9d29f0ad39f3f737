#pragma once

#include <QString>

class QLabel;

namespace Tessary::Desktop::Views {

// Shows prose with its inline code: plain text when there is no code span; otherwise rich text
// built only from escaped spans, code in the monospace family on the ChromeMediumLow brush,
// rebuilt when the theme changes. Never reads the text itself as markup.
class InlineCode {
public:
    static const QString& FontFamily();
    static void Show(QLabel* label, const QString& text);
    // The markup Show uses for text holding inline code, over the given code background.
    static QString Markup(const QString& text, const QString& background);
};

} // namespace Tessary::Desktop::Views
