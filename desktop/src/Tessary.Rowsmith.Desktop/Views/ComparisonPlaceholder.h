#pragma once

#include <QPointer>
#include <QWidget>

namespace Tessary::Rowsmith::Desktop::ViewModels {
class ComparisonViewModel;
}

namespace Tessary::Rowsmith::Desktop::Views {

// Stands where the comparison pane goes until the pane is built: the two databases and the
// compare's summary, progress and error, and its Compare and Cancel buttons.
class ComparisonPlaceholder : public QWidget {
    Q_OBJECT
public:
    explicit ComparisonPlaceholder(ViewModels::ComparisonViewModel* model, QWidget* parent = nullptr);

private:
    QPointer<ViewModels::ComparisonViewModel> m_model;
};

} // namespace Tessary::Rowsmith::Desktop::Views
