#include "platform/ui/WindowList.h"

#include <QApplication>
#include <QEvent>

namespace Tessary::Platform::Ui {
namespace {

bool IsWindow(QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget || !widget->isWindow())
        return false;
    switch (widget->windowType()) {
    case Qt::Popup:
    case Qt::ToolTip:
    case Qt::SplashScreen:
    case Qt::Desktop:
    case Qt::SubWindow:
        return false;
    default:
        return true;
    }
}

} // namespace

WindowList& WindowList::Instance()
{
    static WindowList* list = new WindowList(qApp);
    return *list;
}

WindowList::WindowList(QObject* parent) : QObject(parent)
{
    qApp->installEventFilter(this);
}

void WindowList::Prune()
{
    m_windows.removeIf([](const QPointer<QWidget>& w) { return w.isNull(); });
}

QList<QWidget*> WindowList::Windows() const
{
    QList<QWidget*> windows;
    for (const auto& w : m_windows)
        if (w)
            windows << w.data();
    return windows;
}

QWidget* WindowList::Last() const
{
    const auto windows = Windows();
    return windows.isEmpty() ? nullptr : windows.last();
}

QWidget* WindowList::LastVisible() const
{
    const auto windows = Windows();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it)
        if ((*it)->isVisible())
            return *it;
    return nullptr;
}

bool WindowList::eventFilter(QObject* watched, QEvent* event)
{
    const auto type = event->type();
    if ((type == QEvent::Show || type == QEvent::Hide) && IsWindow(watched)) {
        auto* window = static_cast<QWidget*>(watched);
        Prune();
        const bool listed = m_windows.contains(window);
        if (type == QEvent::Show && !listed)
            m_windows << window;
        // A spontaneous hide is the window system minimising it; the window stays open.
        else if (type == QEvent::Hide && listed && !event->spontaneous())
            m_windows.removeAll(window);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace Tessary::Platform::Ui
