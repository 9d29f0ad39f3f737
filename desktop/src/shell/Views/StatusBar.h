#pragma once

#include <QPointer>
#include <QWidget>

class QFrame;
class QProgressBar;

namespace Tessary::Platform::Ui {
class ContentHost;
class ElidingLabel;
}

namespace Tessary::Desktop::Views {

class StatusHub;

// The bar at a window's bottom: while any busy note of the window counts, a progress bar and
// the latest busy text ("Working..." when none has one); the window's message (also as its tool
// tip); and the window's tools at the right end. Its window's notes give way to it.
class StatusBar : public QWidget {
    Q_OBJECT
public:
    explicit StatusBar(QWidget* parent = nullptr);

    QWidget* Tools() const;
    // Takes ownership; none clears the slot.
    void SetTools(QWidget* tools);

    QProgressBar* Bar() const { return m_bar; }
    Platform::Ui::ElidingLabel* DoingText() const { return m_doing; }
    Platform::Ui::ElidingLabel* MessageText() const { return m_message; }

protected:
    bool event(QEvent* event) override;

private:
    void Attach();
    void OnHubChanged();

    QProgressBar* m_bar;
    Platform::Ui::ElidingLabel* m_doing;
    Platform::Ui::ElidingLabel* m_message;
    Platform::Ui::ContentHost* m_tools;
    QPointer<StatusHub> m_hub;
};

} // namespace Tessary::Desktop::Views
