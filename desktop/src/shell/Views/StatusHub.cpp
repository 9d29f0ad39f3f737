#include "shell/Views/StatusHub.h"

#include "shell/Views/BusyNote.h"
#include "shell/Views/StatusNote.h"

#include <QWidget>

namespace Tessary::Desktop::Views {

StatusHub::StatusHub(QWidget* window) : QObject(window) {}

StatusHub* StatusHub::Of(QWidget* window)
{
    // The hub is a child of its window, so the window's own children are the table.
    if (auto* hub = window->findChild<StatusHub*>(QString(), Qt::FindDirectChildrenOnly))
        return hub;
    return new StatusHub(window);
}

void StatusHub::Start(BusyNote* note)
{
    m_busy.removeAll(note);
    m_busy.append(note);
    emit Changed();
}

bool StatusHub::Stop(BusyNote* note)
{
    return m_busy.removeAll(note) > 0;
}

void StatusHub::Say(StatusNote* note, const QString& text)
{
    if (!text.trimmed().isEmpty()) {
        m_message = text;
        m_owner = note;
    } else if (m_owner == note) {
        m_message.reset();
        m_owner = nullptr;
    }
    emit Changed();
}

std::optional<QString> StatusHub::Doing() const
{
    for (auto it = m_busy.crbegin(); it != m_busy.crend(); ++it) {
        const auto& text = (*it)->Text();
        if (text && !text->trimmed().isEmpty())
            return text;
    }
    return std::nullopt;
}

void StatusHub::MarkHasBar()
{
    m_hasBar = true;
}

} // namespace Tessary::Desktop::Views
