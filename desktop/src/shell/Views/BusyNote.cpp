#include "shell/Views/BusyNote.h"

#include "platform/ui/StyleClass.h"
#include "shell/Views/StatusHub.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>

namespace Tessary::Desktop::Views {
namespace {

constexpr const char* ShowingProperty = "Showing";

bool IsBlank(const std::optional<QString>& text)
{
    return !text || text->trimmed().isEmpty();
}

} // namespace

BusyNote::BusyNote(QWidget* parent) : QWidget(parent), m_body(new QWidget(this)), m_note(new QLabel(m_body))
{
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_body);
    m_body->setObjectName(QStringLiteral("Body"));
    auto* layout = new QHBoxLayout(m_body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto* bar = new QProgressBar(m_body);
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedWidth(90);
    bar->setMinimumWidth(0);
    layout->addWidget(bar, 0, Qt::AlignVCenter);
    m_note->setObjectName(QStringLiteral("Note"));
    m_note->setTextFormat(Qt::PlainText);
    m_note->setWordWrap(true);
    m_note->hide();
    Platform::Ui::StyleClass::Add(m_note, QStringLiteral("muted"));
    layout->addWidget(m_note, 1, Qt::AlignVCenter);
    Count();
}

BusyNote::~BusyNote()
{
    if (m_window)
        Change(m_window, -1);
    // A note that goes away while busy must take the bar's busy state with it.
    if (m_hub) {
        disconnect(m_hub, nullptr, this, nullptr);
        if (m_hub->Stop(this))
            m_hub->Raise();
    }
}

void BusyNote::SetText(const std::optional<QString>& text)
{
    if (text == m_text)
        return;
    m_text = text;
    m_note->setText(text.value_or(QString()));
    m_note->setVisible(!IsBlank(text));
    if (m_hub)
        m_hub->Raise();
}

int BusyNote::Showing(const QWidget* window)
{
    return window ? window->property(ShowingProperty).toInt() : 0;
}

void BusyNote::Change(QWidget* window, int delta)
{
    const int n = Showing(window) + delta;
    window->setProperty(ShowingProperty, n > 0 ? n : 0);
    if (n <= 0)
        window->unsetCursor();
    else
        window->setCursor(Qt::BusyCursor);
}

void BusyNote::Count()
{
    // Only an explicit hide takes a note out; a note in a window not yet shown counts already.
    const bool hidden = testAttribute(Qt::WA_WState_ExplicitShowHide) && testAttribute(Qt::WA_WState_Hidden);
    QWidget* top = window();
    QWidget* target = top != this && !hidden ? top : nullptr;
    if (target == m_window)
        return;
    if (m_window) {
        Change(m_window, -1);
        if (m_hub) {
            disconnect(m_hub, nullptr, this, nullptr);
            if (m_hub->Stop(this))
                m_hub->Raise();
        }
        m_hub = nullptr;
    }
    m_window = target;
    if (!target)
        return;
    Change(target, +1);
    m_hub = StatusHub::Of(target);
    connect(m_hub, &StatusHub::Changed, this, &BusyNote::OnHubChanged);
    m_hub->Start(this);
}

void BusyNote::OnHubChanged()
{
    if (m_hub && m_hub->HasBar() && !m_collapsed) {
        m_collapsed = true;
        setContentsMargins(0, 0, 0, 0);
        layout()->setContentsMargins(0, 0, 0, 0);
        m_body->hide();
    }
}

bool BusyNote::event(QEvent* event)
{
    const bool handled = QWidget::event(event);
    switch (event->type()) {
    case QEvent::ParentChange:
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
    case QEvent::Show:
        Count();
        break;
    default:
        break;
    }
    return handled;
}

} // namespace Tessary::Desktop::Views
