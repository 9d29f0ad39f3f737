#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>

class QDialog;

namespace Tessary::Platform::Ui::Dialogs {

// Shows the dialog modal over its parent with open() and completes with its result code when it
// finishes (Rejected when it is destroyed first). Never a nested event loop.
QCoro::Task<int> ShowModalAsync(QDialog* dialog);

// Fixes the window's width and keeps its height fitted to its content (wrapping texts included),
// never above maximumHeight, so the window cannot be resized and grows or shrinks as its content
// changes; content taller than the maximum is squeezed by its layout.
void FitHeightToContent(QWidget* window, int width, int maximumHeight = QWIDGETSIZE_MAX);

} // namespace Tessary::Platform::Ui::Dialogs
