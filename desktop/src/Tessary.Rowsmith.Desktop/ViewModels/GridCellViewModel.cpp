/*
 * Turns one column of one row difference into the texts a grid cell shows. Values are read by
 * column position, while the row's differing columns are searched by name, so both must describe
 * the same column. Nothing is cached: each text is formatted anew at every call and then cut.
 */
#include "Tessary.Rowsmith.Desktop/ViewModels/GridCellViewModel.h"

#include "engine/DataValues.h"
#include "platform/core/InvariantNumber.h"

namespace Tessary::Rowsmith::Desktop::ViewModels {

namespace {

constexpr qsizetype CellLimit = 60;
constexpr qsizetype TipLimit = 2000;

// Null means this side has no row at all, which lets callers fall back to the other side or to an
// empty text.
std::optional<QString> TextAt(const std::optional<DataRow>& values, int position)
{
    if (!values)
        return std::nullopt;
    // A row without a value at the position shows as NULL, like a missing value.
    return DataValues::Display(position < values->size() ? values->at(position) : DataValue());
}

} // namespace

GridCellViewModel::GridCellViewModel(std::shared_ptr<const RowDifference> row, int position, QString name, bool isKey)
    : m_row(std::move(row)), m_position(position), m_name(std::move(name)), m_isKey(isKey)
{
}

std::optional<QString> GridCellViewModel::SourceText() const
{
    return TextAt(m_row->Source, m_position);
}

std::optional<QString> GridCellViewModel::TargetText() const
{
    return TextAt(m_row->Target, m_position);
}

QString GridCellViewModel::Source() const
{
    return Cut(SourceText().value_or(QString()), CellLimit);
}

QString GridCellViewModel::Target() const
{
    return Cut(TargetText().value_or(QString()), CellLimit);
}

QString GridCellViewModel::Value() const
{
    const auto s = SourceText();
    return Cut(s ? *s : TargetText().value_or(QString()), CellLimit);
}

bool GridCellViewModel::IsDifferent() const
{
    return m_row->Columns.contains(m_name, Qt::CaseSensitive);
}

QString GridCellViewModel::Tip() const
{
    const auto s = SourceText();
    if (IsDifferent())
        return Cut(s.value_or(QString()), TipLimit) + QStringLiteral("\nto\n") + Cut(TargetText().value_or(QString()), TipLimit);
    return Cut(s ? *s : TargetText().value_or(QString()), TipLimit);
}

// With limit 60, a text of 61 units becomes its first 60 followed by "... (61 characters)", so the
// result may be longer than both the limit and the input.
QString GridCellViewModel::Cut(const QString& text, qsizetype limit)
{
    if (text.size() <= limit)
        return text;
    return text.left(limit) + QStringLiteral("... (") + Platform::Core::InvariantNumber::WithThousands(text.size())
        + QStringLiteral(" characters)");
}

} // namespace Tessary::Rowsmith::Desktop::ViewModels
