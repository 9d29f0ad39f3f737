#pragma once

#include <QPointer>
#include <QWidget>

namespace Tessary::Rowsmith::Desktop::ViewModels {
class ComparisonViewModel;
}

namespace Tessary::Rowsmith::Desktop::Views {

class ShortTextBox;

// How the comparison's last sync ended, kept in the pane until the next one: what it changed,
// where it backed the target up and kept its script, or why it did not run, and a compare's
// failure after it. Its texts are the outcome's own, shown whatever its kind, selectable so the
// paths can be copied. Hidden while the outcome has no text (no sync yet, or one not confirmed).
class SyncOutcomeView : public QWidget {
    Q_OBJECT
public:
    explicit SyncOutcomeView(ViewModels::ComparisonViewModel* comparison, QWidget* parent = nullptr);

private:
    void Show();

    QPointer<ViewModels::ComparisonViewModel> m_comparison;
    ShortTextBox* m_error;
    ShortTextBox* m_message;
    ShortTextBox* m_compareError;
};

} // namespace Tessary::Rowsmith::Desktop::Views
