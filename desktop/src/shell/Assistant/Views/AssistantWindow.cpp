#include "shell/Assistant/Views/AssistantWindow.h"

#include "shell/Assistant/Views/AssistantPanel.h"

#include <QCloseEvent>
#include <QVBoxLayout>

namespace Tessary::Desktop::Views {

AssistantWindow::AssistantWindow(QWidget* owner) : QWidget(owner, Qt::Window), m_panel(new AssistantPanel)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Tessary AI Assistant"));
    setMinimumSize(320, 400);
    resize(520, 720);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_panel->setObjectName(QStringLiteral("Panel"));
    m_panel->SetCanDock(true);
    layout->addWidget(m_panel);
    connect(m_panel, &AssistantPanel::DockRequested, this, &QWidget::close);
    if (owner) {
        const QRect frame = owner->window()->geometry();
        move(frame.center() - QPoint(width() / 2, height() / 2));
    }
}

void AssistantWindow::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    if (event->isAccepted())
        emit Closed();
}

} // namespace Tessary::Desktop::Views
