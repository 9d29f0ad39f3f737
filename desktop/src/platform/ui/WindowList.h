#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace Tessary::Platform::Ui {

// The application's open top-level windows in the order they opened (menus, pop-ups and tool
// tips are not windows here). A window joins when it is first shown and leaves when it is
// closed, hidden by the program or destroyed; minimising does not take it out.
class WindowList : public QObject {
    Q_OBJECT
public:
    // The one list of the application, made on first use and watching it from then on.
    static WindowList& Instance();

    QList<QWidget*> Windows() const;
    // The most recently opened window that is still open, or none.
    QWidget* Last() const;
    // The most recently opened window that is visible, or none.
    QWidget* LastVisible() const;

    // The window dialogs open over: the last open window, else the main window, else none.
    QWidget* LastOrMain() const { return Last() ? Last() : MainWindow(); }

    // The application's main window (the composition root sets it), or none.
    QWidget* MainWindow() const { return m_main; }
    void SetMainWindow(QWidget* window) { m_main = window; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit WindowList(QObject* parent);
    void Prune();

    QList<QPointer<QWidget>> m_windows;
    QPointer<QWidget> m_main;
};

} // namespace Tessary::Platform::Ui
