#include "platform/ui/StyleClass.h"

#include <QStyle>
#include <QVariant>
#include <QWidget>

namespace Tessary::Platform::Ui::StyleClass {
namespace {

void Repolish(QWidget* widget)
{
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    // Children match selectors through their ancestors ("a text inside a tag"), so they follow.
    for (QWidget* child : widget->findChildren<QWidget*>()) {
        child->style()->unpolish(child);
        child->style()->polish(child);
    }
    widget->update();
}

} // namespace

QStringList Of(const QWidget* widget)
{
    return widget->property(Property).toStringList();
}

bool Has(const QWidget* widget, const QString& name)
{
    return Of(widget).contains(name);
}

void SetAll(QWidget* widget, const QStringList& names)
{
    if (Of(widget) == names && widget->property(Property).isValid())
        return;
    widget->setProperty(Property, names);
    Repolish(widget);
}

void Add(QWidget* widget, const QString& name)
{
    QStringList names = Of(widget);
    if (names.contains(name))
        return;
    names << name;
    SetAll(widget, names);
}

void Remove(QWidget* widget, const QString& name)
{
    QStringList names = Of(widget);
    if (names.removeAll(name) == 0)
        return;
    SetAll(widget, names);
}

void Set(QWidget* widget, const QString& name, bool on)
{
    on ? Add(widget, name) : Remove(widget, name);
}

} // namespace Tessary::Platform::Ui::StyleClass
