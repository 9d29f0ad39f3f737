#include "Tessary.Rowsmith.Desktop/Views/ComparisonSettingsWindow.h"

#include "Tessary.Rowsmith.Desktop/ViewModels/ComparisonSettingsViewModel.h"
#include "Tessary.Rowsmith.Desktop/Views/ComparisonSettingsParts.h"
#include "platform/mvvm/UiThread.h"
#include "platform/ui/Binder.h"
#include "shell/Styles/ThemeBrushes.h"
#include "shell/Themes/ThemePalettes.h"

#include <QEvent>

namespace Tessary::Rowsmith::Desktop::Views {

using ViewModels::ComparisonSettingsViewModel;

ComparisonSettingsWindow::ComparisonSettingsWindow(ComparisonSettingsViewModel* model, QWidget* owner)
    : QDialog(owner), m_model(model)
{
    auto* binder = new Platform::Ui::Binder(this);
    binder->Watch(*model, "Title", [this, model] { setWindowTitle(model->Title()); });
    resize(860, 680);
    setMinimumSize(640, 480);
    setSizeGripEnabled(true);
    ComparisonSettingsParts::Build(this, binder, model, [this] { OnSave(); }, [this] { OnCancel(); });
    ApplyStyles();
}

void ComparisonSettingsWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_started && m_model) {
        m_started = true;
        Platform::Mvvm::Ui::Fire(m_model->StartAsync());
    }
}

void ComparisonSettingsWindow::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        ApplyStyles();
}

void ComparisonSettingsWindow::ApplyStyles()
{
    using namespace Tessary::Desktop::Styles;
    const ThemeBrushes brushes =
        Tessary::Desktop::Themes::ThemePalettes::IsDark(palette()) ? ThemeBrushes::Dark() : ThemeBrushes::Light();
    const QString sheet =
        QStringLiteral("QFrame[styleClass~=\"side\"] { background: %1; border: 0px; border-left: 4px solid %2; "
                       "border-radius: 4px; padding: 8px 12px; }"
                       "QFrame[styleClass~=\"side\"][styleClass~=\"target\"] { border-left-color: %3; }"
                       "QFrame#TableFrame { border: 1px solid %4; border-radius: 4px; }")
            .arg(brushes.ChromeMediumLow.name(QColor::HexArgb), brushes.Accent.name(QColor::HexArgb),
                 FixedColours::Amber.name(QColor::HexArgb), brushes.BaseLow.name(QColor::HexArgb));
    if (styleSheet() != sheet)
        setStyleSheet(sheet);
}

void ComparisonSettingsWindow::OnSave()
{
    if (m_model && m_model->Save())
        accept();
}

void ComparisonSettingsWindow::OnCancel()
{
    reject();
}

void ComparisonSettingsWindow::done(int result)
{
    // Nothing waits for the table list any more: its load stops and its result is dropped.
    if (m_model)
        m_model->Close();
    QDialog::done(result);
}

} // namespace Tessary::Rowsmith::Desktop::Views
