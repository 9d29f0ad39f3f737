/*
 * Hosts the picker's controls and ties the life of the dialog to its model. When the model
 * announces IsDone, the window accepts itself, and accepting and rejecting both pass through
 * done(), which cancels running work. Height changes after the first showing go through ShiftFor
 * and TopAfter to find the new top.
 */
#include "Tessary.Rowsmith.Desktop/Views/PickDatabaseWindow.h"

#include "Tessary.Rowsmith.Desktop/ViewModels/PickDatabaseViewModel.h"
#include "Tessary.Rowsmith.Desktop/Views/PickDatabaseParts.h"
#include "platform/mvvm/AsyncRelayCommand.h"
#include "platform/ui/Dialogs.h"

#include <QResizeEvent>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <cmath>

namespace Tessary::Rowsmith::Desktop::Views {

using ViewModels::PickDatabaseViewModel;

PickDatabaseWindow::PickDatabaseWindow(PickDatabaseViewModel* model, QWidget* owner) : QDialog(owner), m_model(model)
{
    setWindowTitle(model->Title());
    PickDatabaseParts::Build(this, model, [this] { OnClose(); });
    connect(model, &PickDatabaseViewModel::PropertyChanged, this, [this](std::string_view name) {
        // m_model becomes null when the model is destroyed, so it is tested before use.
        if (name == "IsDone" && m_model && m_model->IsDone())
            accept();
    });
    Platform::Ui::Dialogs::FitHeightToContent(this, 640, 780);
}

// At ratio 1, growing from 400 to 405 gives 2.5 and so 2; growing by 7 gives 3.5 and so 4.
// Shrinking gives a negative shift, which moves the window down.
int PickDatabaseWindow::ShiftFor(double devicePixelRatio, int oldHeight, int newHeight)
{
    // nearbyint keeps the rounding mode, to nearest with halves to even; qRound would round up.
    return int(std::nearbyint(devicePixelRatio * (newHeight - oldHeight) * 0.5));
}

// With top 100, shift 16 and ratio 1.5, 150 - 16 = 134 physical pixels, and 134 / 1.5 rounds to
// 89. A screenTop of 95 would raise 134 to 142.5, which gives 95.
int PickDatabaseWindow::TopAfter(int top, int shift, double devicePixelRatio, std::optional<int> screenTop)
{
    double physical = top * devicePixelRatio - shift;
    if (screenTop && physical < *screenTop * devicePixelRatio)
        physical = *screenTop * devicePixelRatio;
    return int(std::lround(physical / devicePixelRatio));
}

void PickDatabaseWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Sizes settle during the first show; only what changes after it moves the window.
    if (!m_opened)
        QTimer::singleShot(0, this, [this] { m_opened = true; });
}

void PickDatabaseWindow::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // The first resize of a widget carries an invalid old size with height -1, from which no
    // growth can be measured.
    if (!m_opened || event->oldSize().height() < 0)
        return;
    const double ratio = devicePixelRatioF();
    const int shift = ShiftFor(ratio, event->oldSize().height(), event->size().height());
    if (shift == 0)
        return;
    QScreen* on = screen();
    const std::optional<int> top = on ? std::optional<int>(on->availableGeometry().top()) : std::nullopt;
    move(x(), TopAfter(y(), shift, ratio, top));
}

void PickDatabaseWindow::OnClose()
{
    reject();
}

void PickDatabaseWindow::CancelWork()
{
    if (!m_model)
        return;
    m_model->ListCancelCommand()->Execute();
    m_model->PickCancelCommand()->Execute();
}

// QDialog::done() hides the window, so hideEvent cancels a second time. Both cancel commands must
// therefore tolerate being run when nothing is in progress.
void PickDatabaseWindow::done(int result)
{
    CancelWork();
    QDialog::done(result);
}

void PickDatabaseWindow::hideEvent(QHideEvent* event)
{
    // An owner that closes hides this window without done(): the work is cancelled all the same.
    CancelWork();
    QDialog::hideEvent(event);
}

} // namespace Tessary::Rowsmith::Desktop::Views
