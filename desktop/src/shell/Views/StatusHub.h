#pragma once

#include "shell/Views/StatusNote.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>

class QWidget;

namespace Tessary::Desktop::Views {

class BusyNote;

// One per top-level window: which busy notes count for it (the latest started last), the
// window's current message and who said it, and whether the window has a status bar.
class StatusHub : public QObject {
    Q_OBJECT
public:
    // The window's hub, made on first use; it lives as long as the window.
    static StatusHub* Of(QWidget* window);

    const QList<BusyNote*>& BusyNotes() const { return m_busy; }
    const std::optional<QString>& Message() const { return m_message; }
    StatusNote* MessageOwner() const { return m_owner; }
    bool HasBar() const { return m_hasBar; }

    // Moves the note to the end of the busy list (adding it), then raises Changed.
    void Start(BusyNote* note);
    // Takes the note out of the busy list; tells whether it was there. Raises nothing.
    bool Stop(BusyNote* note);
    // A non-blank text becomes the message and its note the owner; a blank one withdraws the
    // message only when the note owns it. Raises Changed either way.
    void Say(StatusNote* note, const QString& text);
    // The text of the latest busy note whose text is not blank, or none.
    std::optional<QString> Doing() const;
    void MarkHasBar();
    void Raise() { emit Changed(); }

signals:
    void Changed();

private:
    explicit StatusHub(QWidget* window);

    QList<BusyNote*> m_busy;
    QPointer<StatusNote> m_owner;
    std::optional<QString> m_message;
    bool m_hasBar = false;
};

} // namespace Tessary::Desktop::Views
