#pragma once

#include <QPointer>
#include <QWidget>

namespace Tessary::Rowsmith::Desktop::ViewModels {
class TableResultViewModel;
}

namespace Tessary::Rowsmith::Desktop::Views {

// The detail of the selected table: its name, counts, error (selectable), detail lines, the key
// and filter buttons, and its row grid when it has one.
class TableDetailView : public QWidget {
    Q_OBJECT
public:
    explicit TableDetailView(ViewModels::TableResultViewModel* table, QWidget* parent = nullptr);

private:
    QPointer<ViewModels::TableResultViewModel> m_table;
};

} // namespace Tessary::Rowsmith::Desktop::Views
