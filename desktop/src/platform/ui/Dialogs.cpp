#include "platform/ui/Dialogs.h"

#include "platform/mvvm/TaskCompletionSource.h"

#include <QDialog>
#include <QEvent>
#include <QLayout>
#include <algorithm>

namespace Tessary::Platform::Ui::Dialogs {
namespace {

class HeightFitter : public QObject {
public:
    HeightFitter(QWidget* window, int width, int maximum)
        : QObject(window), m_window(window), m_width(width), m_maximum(maximum)
    {
        Fit();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_window && (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show))
            Fit();
        return QObject::eventFilter(watched, event);
    }

private:
    void Fit()
    {
        QLayout* layout = m_window->layout();
        int height = m_window->sizeHint().height();
        if (layout && layout->hasHeightForWidth())
            height = layout->totalHeightForWidth(m_width);
        height = std::min(height, m_maximum);
        if (height > 0 && height != m_window->height())
            m_window->setFixedHeight(height);
    }

    QWidget* m_window;
    int m_width;
    int m_maximum;
};

} // namespace

QCoro::Task<int> ShowModalAsync(QDialog* dialog)
{
    Mvvm::TaskCompletionSource<int> result;
    QObject::connect(dialog, &QDialog::finished, dialog, [result](int code) mutable { result.SetResult(code); });
    QObject::connect(dialog, &QObject::destroyed, [result]() mutable { result.SetResult(QDialog::Rejected); });
    dialog->open();
    co_return co_await result.Task();
}

void FitHeightToContent(QWidget* window, int width, int maximumHeight)
{
    window->setFixedWidth(width);
    auto* fitter = new HeightFitter(window, width, maximumHeight);
    window->installEventFilter(fitter);
}

} // namespace Tessary::Platform::Ui::Dialogs
