#pragma once

#include "engine/RowDifference.h"

#include <QString>

#include <memory>
#include <optional>

namespace Tessary::Rowsmith::Desktop::ViewModels {

// One cell of the row grid: the source and target value of one column of one row. A plain value
// worked out when asked for, so a page costs no object per cell.
class GridCellViewModel {
public:
    GridCellViewModel(std::shared_ptr<const RowDifference> row, int position, QString name, bool isKey);

    QString Source() const;
    QString Target() const;
    QString Value() const;
    bool IsDifferent() const;
    QString Tip() const;
    bool IsKey() const { return m_isKey; }
    bool IsPair() const { return !m_isKey; }
    bool HasSource() const { return m_row->Source.has_value(); }
    bool HasTarget() const { return m_row->Target.has_value(); }
    double Width() const { return m_isKey ? 140.0 : 280.0; }
    const QString& Name() const { return m_name; }

    // A text of at most limit UTF-16 units unchanged; a longer one as its first limit units and
    // "... (<length> characters)".
    static QString Cut(const QString& text, qsizetype limit);

private:
    std::optional<QString> SourceText() const;
    std::optional<QString> TargetText() const;

    std::shared_ptr<const RowDifference> m_row;
    int m_position;
    QString m_name;
    bool m_isKey;
};

} // namespace Tessary::Rowsmith::Desktop::ViewModels
