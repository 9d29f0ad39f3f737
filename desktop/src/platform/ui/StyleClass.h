#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// Style classes are the dynamic property "styleClass" (a string list), matched by the
// application style sheet with selectors like [styleClass~="muted"]. Every change re-polishes
// the widget so the sheet applies at once.
namespace Tessary::Platform::Ui::StyleClass {

inline constexpr const char* Property = "styleClass";

QStringList Of(const QWidget* widget);
bool Has(const QWidget* widget, const QString& name);
void Add(QWidget* widget, const QString& name);
void Remove(QWidget* widget, const QString& name);
void Set(QWidget* widget, const QString& name, bool on);
void SetAll(QWidget* widget, const QStringList& names);

} // namespace Tessary::Platform::Ui::StyleClass
