#pragma once

#include "engine/RowState.h"
#include "platform/mvvm/ViewModelBase.h"

#include <QList>
#include <QSet>
#include <QString>

namespace Tessary::Rowsmith::Desktop::ViewModels {

// Which rows a tab of the row grid shows.
enum class GridTab : int {
    Differences = 0,
    Different = 1,
    OnlyInSource = 2,
    OnlyInTarget = 3,
    Same = 4,
};

// One tab: which rows, how many, and its caption with the count.
class GridTabViewModel : public Platform::Mvvm::ViewModelBase {
    Q_OBJECT
public:
    GridTabViewModel(GridTab tab, qint64 count, QObject* parent = nullptr);

    GridTab Tab() const { return m_tab; }
    qint64 Count() const { return m_count; }
    // "Only in source (1,234)".
    QString Label() const;
    // The row states the tab reads, in the order they are asked for.
    QSet<RowState> States() const { return StatesOf(m_tab); }

    static QString Caption(GridTab tab);
    static QSet<RowState> StatesOf(GridTab tab);

private:
    GridTab m_tab;
    qint64 m_count;
};

} // namespace Tessary::Rowsmith::Desktop::ViewModels
