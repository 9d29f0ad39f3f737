#pragma once

#include <QScrollArea>

#include <functional>
#include <optional>
#include <string_view>

class QLabel;

namespace Tessary::Platform::Mvvm {
class ViewModelBase;
}
namespace Tessary::Platform::Ui {
class Binder;
}

namespace Tessary::Rowsmith::Desktop::Views {

// A text that may be long (a server's error echoing its batch, a sync's outcome with its paths):
// it shows at most a few lines and scrolls past them, so it never pushes the rest of the window
// away, and the whole text can be selected and copied. Plain text; the label inside carries the
// name and the style class, the box is hidden while there is no text.
class ShortTextBox : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int DefaultLines = 4;

    explicit ShortTextBox(const QString& name, const QString& styleClass = {}, int lines = DefaultLines, QWidget* parent = nullptr);

    QLabel* Label() const { return m_label; }
    // None hides the box.
    void SetText(const std::optional<QString>& text);
    // Follows the model's text.
    void Bind(Platform::Ui::Binder& binder, Platform::Mvvm::ViewModelBase& model, std::string_view name,
              std::function<std::optional<QString>()> text);
    // The height the box takes at a width: the text's, at most its lines.
    int FittedHeight(int width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* m_label;
    int m_lines;
};

} // namespace Tessary::Rowsmith::Desktop::Views
