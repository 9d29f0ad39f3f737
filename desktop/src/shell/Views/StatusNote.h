#pragma once

#include <QLabel>
#include <QPointer>
#include <functional>
#include <string_view>

namespace Tessary::Platform::Mvvm {
class ViewModelBase;
}
namespace Tessary::Platform::Ui {
class Binder;
}

namespace Tessary::Desktop::Views {

class StatusHub;

// A text that reports itself to its window's status hub as the window's message (a blank text
// withdraws its own report) and shows itself only while its text is not blank and the window
// has no status bar. Set its text through SetText. Plain text.
class StatusNote : public QLabel {
    Q_OBJECT
public:
    explicit StatusNote(QWidget* parent = nullptr);
    ~StatusNote() override;

    void SetText(const QString& text);
    // Binds the text to a view-model property through SetText, so the hub hears every change
    // (a label binding would set the text behind the hub's back).
    void Bind(Platform::Ui::Binder& binder, Platform::Mvvm::ViewModelBase& model, std::string_view name,
              std::function<QString()> text);
    // Decides its own visibility.
    void Place();
    StatusHub* Hub() const { return m_hub; }

protected:
    bool event(QEvent* event) override;

private:
    void Attach();
    void Detach();

    QPointer<StatusHub> m_hub;
    bool m_placing = false;
};

} // namespace Tessary::Desktop::Views
