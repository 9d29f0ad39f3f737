#include "shell/Assistant/Views/AssistantDock.h"

#include "foundation/Diagnostics/TessaryPaths.h"
#include "platform/core/Exceptions.h"
#include "platform/ui/DragThumb.h"
#include "shell/Assistant/ViewModels/AssistantViewModel.h"
#include "shell/Assistant/Views/AssistantPanel.h"
#include "shell/Assistant/Views/AssistantWindow.h"
#include "shell/Settings/StoreFile.h"
#include "shell/Styles/ThemeBrushes.h"
#include "shell/Themes/ThemeSwitcher.h"

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLocale>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace Tessary::Desktop::Views {

AssistantDock::AssistantDock(QWidget* parent, QString widthFile)
    : QWidget(parent), m_widthFile(widthFile.isEmpty() ? DefaultWidthFile() : std::move(widthFile)),
      m_frame(new QFrame), m_handle(new Platform::Ui::DragThumb(6)), m_panel(new AssistantPanel)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_frame->setObjectName(QStringLiteral("Frame"));
    outer->addWidget(m_frame);
    auto* row = new QHBoxLayout(m_frame);
    row->setContentsMargins(1, 0, 0, 0);
    row->setSpacing(0);
    m_handle->setObjectName(QStringLiteral("Handle"));
    row->addWidget(m_handle);
    m_panel->setObjectName(QStringLiteral("Panel"));
    m_panel->SetCanPopOut(true);
    row->addWidget(m_panel, 1);
    ApplyHandleColours();
    connect(m_handle, &Platform::Ui::DragThumb::DragDelta, this, &AssistantDock::OnDragDelta);
    connect(m_handle, &Platform::Ui::DragThumb::DragCompleted, this, &AssistantDock::OnDragCompleted);
    connect(m_panel, &AssistantPanel::PopOutRequested, this, &AssistantDock::OnPopOut);
    SetWidth(LoadWidth(m_widthFile));
}

AssistantDock::~AssistantDock()
{
    if (m_window) {
        disconnect(m_window, nullptr, this, nullptr);
        m_window->close();
    }
}

QString AssistantDock::DefaultWidthFile()
{
    static const QString file = QDir(Core::TessaryPaths::AppDataFolder()).filePath(QStringLiteral("assistant-dock.txt"));
    return file;
}

ViewModels::AssistantViewModel* AssistantDock::Assistant() const
{
    return m_panel->Assistant();
}

void AssistantDock::SetAssistant(ViewModels::AssistantViewModel* assistant)
{
    m_panel->SetAssistant(assistant);
    if (m_window)
        m_window->Panel()->SetAssistant(assistant);
}

void AssistantDock::SetWidth(double width)
{
    m_width = width;
    ApplyWidth();
}

void AssistantDock::ApplyWidth()
{
    // A stored width may be far beyond any screen: the widget takes the largest it can hold.
    int shown = static_cast<int>(std::lround(std::min(m_width, static_cast<double>(QWIDGETSIZE_MAX))));
    const QWidget* holder = window() == this ? nullptr : window();
    if (holder && m_roomForOthers > 0 && shown > 0)
        shown = std::max(static_cast<int>(MinimumWidth), std::min(shown, holder->width() - m_roomForOthers));
    setFixedWidth(shown);
}

void AssistantDock::SetRoomForOthers(int width)
{
    m_roomForOthers = width;
    if (QWidget* holder = window(); holder != this)
        holder->installEventFilter(this);
    ApplyWidth();
}

bool AssistantDock::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize && watched == window())
        ApplyWidth();
    return QWidget::eventFilter(watched, event);
}

double AssistantDock::LoadWidth(const QString& file)
{
    QFile stored(file);
    if (!stored.exists() || !stored.open(QIODevice::ReadOnly))
        return DefaultWidth;
    bool ok = false;
    const double width = QLocale::c().toDouble(QString::fromUtf8(stored.readAll()).trimmed(), &ok);
    // Infinity and NaN are numbers to the parser but no width.
    return ok && std::isfinite(width) && width >= MinimumWidth ? width : DefaultWidth;
}

void AssistantDock::SaveWidth(const QString& file, double width)
{
    const double rounded = std::nearbyint(width); // halves go to the even neighbour
    try {
        Settings::StoreFile::Write(file, QString::number(rounded, 'g', 17));
    } catch (const Platform::Core::IOException&) {
    } catch (const Platform::Core::UnauthorizedAccessException&) {
    }
}

void AssistantDock::OnDragDelta(double horizontal)
{
    QWidget* holder = window() == this ? nullptr : window();
    const double largest = holder ? std::max(MinimumWidth, holder->width() - 360.0) : INFINITY;
    SetWidth(std::clamp(m_width - horizontal, MinimumWidth, largest));
}

void AssistantDock::OnDragCompleted()
{
    SaveWidth(m_widthFile, m_width);
}

void AssistantDock::OnPopOut()
{
    if (m_window) {
        m_window->raise();
        m_window->activateWindow();
        return;
    }
    QWidget* owner = window() == this ? nullptr : window();
    m_window = new AssistantWindow(owner);
    m_window->Panel()->SetAssistant(m_panel->Assistant());
    connect(m_window, &AssistantWindow::Closed, this, &AssistantDock::OnWindowClosed);
    m_keptWidth = m_width;
    m_frame->hide();
    SetWidth(0);
    m_window->show();
}

void AssistantDock::OnWindowClosed()
{
    m_window = nullptr;
    SetWidth(m_keptWidth);
    m_frame->show();
}

void AssistantDock::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Hidden by the assistant toggle (not by the window being minimised): the pop-out goes too.
    if (!event->spontaneous() && m_window)
        m_window->close();
}

void AssistantDock::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        ApplyHandleColours();
}

void AssistantDock::ApplyHandleColours()
{
    const Styles::ThemeBrushes brushes =
        Themes::ThemeSwitcher::IsDark() ? Styles::ThemeBrushes::Dark() : Styles::ThemeBrushes::Light();
    m_handle->SetColours(brushes.BaseLow, brushes.BaseMediumLow);
    m_frame->setStyleSheet(QStringLiteral("QFrame#Frame { border: none; border-left: 1px solid %1; }")
                               .arg(brushes.BaseLow.name(QColor::HexArgb)));
}

} // namespace Tessary::Desktop::Views
