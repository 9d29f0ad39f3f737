#include "shell/Views/StatusBar.h"

#include "platform/ui/ContentHost.h"
#include "platform/ui/ElidingLabel.h"
#include "platform/ui/PlainText.h"
#include "platform/ui/StyleClass.h"
#include "shell/Views/StatusHub.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QProgressBar>
#include <QVBoxLayout>

namespace Tessary::Desktop::Views {

StatusBar::StatusBar(QWidget* parent)
    : QWidget(parent), m_bar(new QProgressBar), m_doing(new Platform::Ui::ElidingLabel),
      m_message(new Platform::Ui::ElidingLabel), m_tools(new Platform::Ui::ContentHost)
{
    setObjectName(QStringLiteral("Root"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* border = new QFrame(this);
    Platform::Ui::StyleClass::Add(border, QStringLiteral("statusbar"));
    outer->addWidget(border);
    auto* grid = new QGridLayout(border);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(10);
    m_bar->setObjectName(QStringLiteral("Bar"));
    m_bar->setRange(0, 0);
    m_bar->setTextVisible(false);
    m_bar->setFixedWidth(90);
    m_bar->setMinimumWidth(0);
    m_bar->hide();
    m_doing->setObjectName(QStringLiteral("DoingText"));
    m_message->setObjectName(QStringLiteral("MessageText"));
    m_message->SetAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Platform::Ui::StyleClass::Add(m_message, QStringLiteral("muted"));
    grid->addWidget(m_bar, 0, 0, Qt::AlignVCenter);
    grid->addWidget(m_doing, 0, 1, Qt::AlignVCenter);
    grid->addWidget(m_message, 0, 2, Qt::AlignVCenter);
    grid->addWidget(m_tools, 0, 3, Qt::AlignVCenter);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 1);
    Attach();
}

QWidget* StatusBar::Tools() const
{
    return m_tools->Content();
}

void StatusBar::SetTools(QWidget* tools)
{
    m_tools->SetContent(tools);
}

void StatusBar::Attach()
{
    QWidget* top = window();
    if (top == this) {
        if (m_hub)
            disconnect(m_hub, nullptr, this, nullptr);
        m_hub = nullptr; // the window keeps its has-bar flag
        return;
    }
    if (m_hub && m_hub->parent() == top)
        return;
    if (m_hub)
        disconnect(m_hub, nullptr, this, nullptr);
    m_hub = StatusHub::Of(top);
    connect(m_hub, &StatusHub::Changed, this, &StatusBar::OnHubChanged);
    m_hub->MarkHasBar();
    m_hub->Raise();
}

void StatusBar::OnHubChanged()
{
    if (!m_hub)
        return;
    const bool busy = !m_hub->BusyNotes().isEmpty();
    m_bar->setVisible(busy);
    m_doing->SetText(busy ? m_hub->Doing().value_or(QStringLiteral("Working...")) : QString());
    const QString message = m_hub->Message().value_or(QString());
    m_message->SetText(message);
    Platform::Ui::PlainText::SetToolTip(m_message, message);
}

bool StatusBar::event(QEvent* event)
{
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)
        Attach();
    return handled;
}

} // namespace Tessary::Desktop::Views
