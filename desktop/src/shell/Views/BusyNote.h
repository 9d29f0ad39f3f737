#pragma once

#include <QPointer>
#include <QWidget>
#include <optional>

class QLabel;

namespace Tessary::Desktop::Views {

class StatusHub;

// An indeterminate progress bar and a text. While it sits in a window and is not hidden it
// counts that window as busy (the window's "Showing" count and busy cursor follow) and offers
// its text to the window's status bar; in a window with a bar its own body collapses.
class BusyNote : public QWidget {
    Q_OBJECT
public:
    explicit BusyNote(QWidget* parent = nullptr);
    ~BusyNote() override;

    const std::optional<QString>& Text() const { return m_text; }
    void SetText(const std::optional<QString>& text);

    // How many busy notes count for the window (its "Showing" value).
    static int Showing(const QWidget* window);
    // Recomputes whether and where the note counts.
    void Count();
    static void Change(QWidget* window, int delta);

    QWidget* Body() const { return m_body; }
    QLabel* Note() const { return m_note; }
    bool IsCollapsed() const { return m_collapsed; }

protected:
    bool event(QEvent* event) override;

private:
    void OnHubChanged();

    QWidget* m_body;
    QLabel* m_note;
    std::optional<QString> m_text;
    QPointer<QWidget> m_window;
    QPointer<StatusHub> m_hub;
    bool m_collapsed = false;
};

} // namespace Tessary::Desktop::Views
