#include "shell/Styles/TessaryStyles.h"

#include <QStringList>
#include <utility>

namespace Tessary::Desktop::Styles {
namespace {

QString Css(const QColor& colour)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(colour.alpha());
}

QString Class(const char* name)
{
    return QStringLiteral("[styleClass~=\"%1\"]").arg(QLatin1String(name));
}

// The coloured tag classes: background, then text.
const std::pair<const char*, std::pair<QColor, QColor>> (&Tags())[5]
{
    static const std::pair<const char*, std::pair<QColor, QColor>> tags[] = {
        {"warn", {FixedColours::Amber, FixedColours::Black}},   {"differs", {FixedColours::Amber, FixedColours::Black}},
        {"source", {FixedColours::Green, FixedColours::White}}, {"target", {FixedColours::Red, FixedColours::White}},
        {"failed", {FixedColours::Red, FixedColours::White}},
    };
    return tags;
}

} // namespace

QString TessaryStyles::IconData(QStringView key)
{
    const std::pair<QStringView, QStringView> icons[] = {
        {u"IconAssistant", IconAssistant}, {u"IconCopy", IconCopy},       {u"IconClear", IconClear},
        {u"IconSettings", IconSettings},   {u"IconPopOut", IconPopOut},   {u"IconDock", IconDock},
    };
    for (const auto& [name, data] : icons)
        if (name == key)
            return data.toString();
    return {};
}

QString TessaryStyles::Sheet(const ThemeBrushes& b)
{
    const QString chrome = Css(b.ChromeMediumLow), low = Css(b.BaseLow), medium = Css(b.BaseMedium);
    const QString mono = QStringLiteral("font-family: \"Cascadia Mono\", Consolas, Menlo, \"DejaVu Sans Mono\", monospace;");
    QStringList rules;
    auto rule = [&](const QString& selector, const QString& body) { rules << selector + QStringLiteral(" { ") + body + QStringLiteral(" }"); };

    rule(Class("header"), QStringLiteral("background: %1; border: none; border-bottom: 1px solid %2; padding: 4px 12px 4px 4px;").arg(chrome, low));
    rule(Class("statusbar"), QStringLiteral("background: %1; border: none; border-top: 1px solid %2; padding: 3px 12px; min-height: 22px;").arg(chrome, low));
    rule(Class("statusbar") + QStringLiteral(" QPushButton, ") + Class("statusbar") + QStringLiteral(" QRadioButton"),
         QStringLiteral("min-height: 0px; padding: 1px 8px; font-size: 12px;"));
    rule(QStringLiteral("QPushButton") + Class("account"),
         QStringLiteral("min-width: 34px; max-width: 34px; min-height: 34px; max-height: 34px; border-radius: 17px; "
                        "padding: 0px; border: 1px solid %1; background: %2;").arg(low, chrome));
    rule(QStringLiteral("QPushButton") + Class("accent"),
         QStringLiteral("background: %1; color: %2; border: 1px solid %1; border-radius: 4px; padding: 5px 14px;")
             .arg(Css(b.Accent), Css(b.AccentText)));
    rule(QStringLiteral("QPushButton") + Class("accent") + QStringLiteral(":disabled"), QStringLiteral("background: %1; color: %2; border-color: %1;").arg(low, medium));
    rule(QStringLiteral("QPushButton") + Class("link"),
         QStringLiteral("border: none; padding: 0px; color: %1; text-align: left;").arg(Css(b.Accent)));
    rule(Class("heading"), QStringLiteral("font-size: 20px; font-weight: 600;"));
    rule(Class("muted"), QStringLiteral("color: %1;").arg(medium));
    rule(Class("error"), QStringLiteral("color: %1;").arg(Css(b.ErrorText)));
    rule(Class("card"), QStringLiteral("border: 1px solid %1; border-radius: 6px; padding: 16px;").arg(low));
    rule(QStringLiteral("QTabBar::tab"), QStringLiteral("font-size: 16px; min-height: 40px; padding: 0px 12px;"));
    rule(Class("column"), QStringLiteral("color: %1; font-size: 12px; font-weight: 600;").arg(medium));
    // The row's background is transparent, not absent, so the whole row takes the pointer.
    rule(Class("row"), QStringLiteral("border: none; border-bottom: 1px solid %1; padding: 6px 12px; background: %2;")
                           .arg(low, Css(FixedColours::TransparentWhite)));
    rule(Class("row") + QStringLiteral(":hover"), QStringLiteral("background: %1;").arg(chrome));
    rule(Class("tag"), QStringLiteral("background: %1; border-radius: 8px; padding: 1px 6px; margin-left: 8px;").arg(low));
    rule(Class("tag") + QStringLiteral(" QLabel"), QStringLiteral("font-size: 11px;"));
    for (const auto& [name, colours] : Tags()) {
        rule(Class("tag") + Class(name), QStringLiteral("background: %1;").arg(Css(colours.first)));
        rule(Class("tag") + Class(name) + QStringLiteral(" QLabel"), QStringLiteral("color: %1;").arg(Css(colours.second)));
    }
    rule(Class("value"), mono);
    rule(QStringLiteral("QPushButton") + Class("icon") + QStringLiteral(", QToolButton") + Class("icon"),
         QStringLiteral("padding: 5px; min-height: 0px; min-width: 0px; qproperty-iconSize: 14px 14px;"));
    rule(Class("statusbar") + QStringLiteral(" QRadioButton"), QStringLiteral("qproperty-iconSize: 14px 14px;"));
    // The assistant's conversation: message bubbles by kind, and fenced code.
    rule(Class("message"), QStringLiteral("border-radius: 6px; padding: 8px 10px;"));
    rule(Class("message") + Class("user"), QStringLiteral("background: %1;").arg(chrome));
    rule(Class("message") + Class("assistant"), QStringLiteral("border: 1px solid %1;").arg(low));
    rule(Class("message") + Class("action"), QStringLiteral("border: 1px solid %1; background: %2;").arg(low, chrome));
    rule(Class("code"), QStringLiteral("background: %1; border-radius: 4px; padding: 6px 8px;").arg(chrome));
    rule(Class("code") + QStringLiteral(" QLabel"), mono);
    rule(QStringLiteral("QPushButton") + Class("small"), QStringLiteral("padding: 3px 8px; min-width: 42px; max-width: 42px;"));
    return rules.join(u'\n');
}

std::optional<std::pair<QColor, QColor>> TessaryStyles::TagColours(QStringView name)
{
    for (const auto& [tag, colours] : Tags())
        if (name == QLatin1StringView(tag))
            return colours;
    return std::nullopt;
}

} // namespace Tessary::Desktop::Styles
