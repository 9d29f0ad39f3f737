#pragma once

#include <QDialog>
#include <QPointer>
#include <optional>

namespace Tessary::Rowsmith::Desktop::ViewModels {
class PickDatabaseViewModel;
}

namespace Tessary::Rowsmith::Desktop::Views {

// The database picker dialog over a PickDatabaseViewModel: closes itself once the model accepted
// a database, cancels a running listing and test however it closes, and stays vertically centred
// on the screen while its height follows its content. No button answers Enter.
class PickDatabaseWindow : public QDialog {
    Q_OBJECT
public:
    explicit PickDatabaseWindow(ViewModels::PickDatabaseViewModel* model, QWidget* owner = nullptr);

    bool HasOpened() const { return m_opened; }

    // How far the window moves up, in physical pixels, when its height grows from oldHeight to
    // newHeight (device-independent): half the growth, halves rounded to even.
    static int ShiftFor(double devicePixelRatio, int oldHeight, int newHeight);
    // The new top (device-independent) after moving up by shift physical pixels, never above
    // the screen's working area when its top is known.
    static int TopAfter(int top, int shift, double devicePixelRatio, std::optional<int> screenTop);

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void OnClose();
    void CancelWork();

    QPointer<ViewModels::PickDatabaseViewModel> m_model;
    bool m_opened = false;
};

} // namespace Tessary::Rowsmith::Desktop::Views
