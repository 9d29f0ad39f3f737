#include "Tessary.Rowsmith.Desktop/Views/SqlBrushes.h"

namespace Tessary::Rowsmith::Desktop::Views {
namespace {

struct Brush {
    SqlTokenKind Kind;
    QRgb Light;
    QRgb Dark;
};

constexpr Brush Table[] = {
    {SqlTokenKind::Keyword, 0xFF0000FF, 0xFF569CD6}, // SqlKeyword
    {SqlTokenKind::String, 0xFFA31515, 0xFFCE9178},  // SqlString
    {SqlTokenKind::Comment, 0xFF008000, 0xFF6A9955}, // SqlComment
    {SqlTokenKind::Name, 0xFF001080, 0xFF9CDCFE},    // SqlName
    {SqlTokenKind::Number, 0xFF098658, 0xFFB5CEA8},  // SqlNumber
};

} // namespace

QColor SqlBrushes::Of(SqlTokenKind kind, bool dark)
{
    for (const Brush& brush : Table)
        if (brush.Kind == kind)
            return QColor::fromRgba(dark ? brush.Dark : brush.Light);
    return {};
}

} // namespace Tessary::Rowsmith::Desktop::Views
