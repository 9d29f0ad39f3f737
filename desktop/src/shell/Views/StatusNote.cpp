#include "shell/Views/StatusNote.h"

#include "shell/Views/StatusHub.h"

#include "platform/ui/Binder.h"

#include <QEvent>

namespace Tessary::Desktop::Views {

StatusNote::StatusNote(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    Attach();
    Place();
}

StatusNote::~StatusNote()
{
    if (m_hub)
        m_hub->Say(this, QString());
}

void StatusNote::SetText(const QString& text)
{
    setText(text);
    // A blank note is hidden and sees no show when its view joins a window later, so the window
    // is looked up again here; a new hub hears the text from Attach itself.
    StatusHub* before = m_hub;
    Attach();
    if (m_hub && m_hub == before)
        m_hub->Say(this, text);
    Place();
}

void StatusNote::Bind(Platform::Ui::Binder& binder, Platform::Mvvm::ViewModelBase& model, std::string_view name,
                      std::function<QString()> text)
{
    QPointer<StatusNote> note(this);
    binder.Watch(model, name, [note, text = std::move(text)] {
        if (note)
            note->SetText(text());
    });
}

void StatusNote::Place()
{
    // Showing or hiding from here must not be taken for an attach or detach.
    m_placing = true;
    setVisible(!text().trimmed().isEmpty() && (!m_hub || !m_hub->HasBar()));
    m_placing = false;
}

void StatusNote::Attach()
{
    QWidget* top = window();
    if (top == this || (m_hub && m_hub->parent() == top))
        return;
    Detach();
    m_hub = StatusHub::Of(top);
    connect(m_hub, &StatusHub::Changed, this, &StatusNote::Place);
    m_hub->Say(this, text());
}

void StatusNote::Detach()
{
    if (!m_hub)
        return;
    disconnect(m_hub, nullptr, this, nullptr);
    StatusHub* hub = m_hub;
    m_hub = nullptr;
    hub->Say(this, QString());
}

bool StatusNote::event(QEvent* event)
{
    const bool handled = QLabel::event(event);
    if (event->type() == QEvent::ParentChange) {
        if (window() == this)
            Detach();
        else
            Attach();
        Place();
    } else if (event->type() == QEvent::Show && !m_placing) {
        Attach();
    }
    return handled;
}

} // namespace Tessary::Desktop::Views
