#pragma once

#include "Tessary.Rowsmith.Desktop/Services/ColumnChoice.h"

#include <QDialog>
#include <QList>
#include <QStringList>
#include <optional>


namespace Tessary::Rowsmith::Desktop::ViewModels {
class ColumnChoiceViewModel;
}

namespace Tessary::Rowsmith::Desktop::Views {

// Lets the user tick the columns whose values together pick out one row of a table. OK answers
// the ticked names in list order (an empty list when none is ticked: the table's own key);
// Cancel, Escape and the title bar answer none.
class ColumnsWindow : public QDialog {
    Q_OBJECT
public:
    explicit ColumnsWindow(QWidget* owner = nullptr);
    ColumnsWindow(const QString& title, const QList<Services::ColumnChoice>& columns, QWidget* owner = nullptr);

    const QList<ViewModels::ColumnChoiceViewModel*>& Columns() const { return m_columns; }
    // Set by OK just before the window closes.
    const std::optional<QStringList>& Answer() const { return m_answer; }

    void OnOk();
    void OnCancel();
    void accept() override { OnOk(); }
    void reject() override { OnCancel(); }

private:
    QWidget* Line(ViewModels::ColumnChoiceViewModel* column, QWidget* parent);

    QList<ViewModels::ColumnChoiceViewModel*> m_columns;
    std::optional<QStringList> m_answer;
};

} // namespace Tessary::Rowsmith::Desktop::Views
