#pragma once

#include "shell/Assistant/Views/AssistantWindow.h"

#include <QPointer>
#include <QWidget>

class QFrame;

namespace Tessary::Platform::Ui {
class DragThumb;
}

namespace Tessary::Desktop::ViewModels {
class AssistantViewModel;
}

namespace Tessary::Desktop::Views {

class AssistantPanel;

// The side dock at the main window's right edge: a drag handle that sets its width (kept in
// "assistant-dock.txt"), the assistant panel, and the pop-out into a window of its own.
class AssistantDock : public QWidget {
    Q_OBJECT
public:
    static constexpr double DefaultWidth = 400;
    static constexpr double MinimumWidth = 300;

    // widthFile: none means "assistant-dock.txt" in the application-data folder.
    explicit AssistantDock(QWidget* parent = nullptr, QString widthFile = {});
    // A window still popped out closes without calling back into the gone dock.
    ~AssistantDock() override;

    ViewModels::AssistantViewModel* Assistant() const;
    void SetAssistant(ViewModels::AssistantViewModel* assistant);
    // The dock's width in device-independent pixels (0 while popped out).
    double Width() const { return m_width; }
    AssistantWindow* PoppedOut() const { return m_window; }

    static QString DefaultWidthFile();
    // The stored width: 400 without a readable file or a finite number of at least 300.
    static double LoadWidth(const QString& file);
    static void SaveWidth(const QString& file, double width);

    // The width the rest of the window keeps: the dock narrows, down to its minimum, to leave it
    // as the window shrinks, and takes its own width again as the window grows.
    void SetRoomForOthers(int width);

    void OnDragDelta(double horizontal);
    void OnDragCompleted();
    void OnPopOut();

protected:
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetWidth(double width);
    void ApplyWidth();
    void OnWindowClosed();
    void ApplyHandleColours();

    QString m_widthFile;
    double m_width = DefaultWidth;
    double m_keptWidth = DefaultWidth;
    int m_roomForOthers = 0;
    QFrame* m_frame;
    Platform::Ui::DragThumb* m_handle;
    AssistantPanel* m_panel;
    QPointer<AssistantWindow> m_window;
};

} // namespace Tessary::Desktop::Views
