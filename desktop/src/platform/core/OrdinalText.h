#pragma once

#include <QString>
#include <QStringView>
#include <cstddef>

// "Ordinal" and "ordinal, ignoring case" as the program compares names: code unit by code unit,
// the latter after upper-casing each UTF-16 unit on its own (never Qt::CaseInsensitive, which folds
// to lower case and so sorts '_' differently).
namespace Tessary::Platform::Core::OrdinalText {

char16_t UpperUnit(char16_t unit) noexcept;

int Compare(QStringView a, QStringView b) noexcept;
int CompareIgnoreCase(QStringView a, QStringView b) noexcept;
bool EqualsIgnoreCase(QStringView a, QStringView b) noexcept;
bool StartsWithIgnoreCase(QStringView text, QStringView prefix) noexcept;
std::size_t HashIgnoreCase(QStringView text) noexcept;
QString ToUpper(QStringView text);

// For std containers keyed by names that ignore case.
struct IgnoreCaseLess {
    bool operator()(QStringView a, QStringView b) const noexcept { return CompareIgnoreCase(a, b) < 0; }
};
struct IgnoreCaseEqual {
    bool operator()(QStringView a, QStringView b) const noexcept { return EqualsIgnoreCase(a, b); }
};
struct IgnoreCaseHash {
    std::size_t operator()(QStringView s) const noexcept { return HashIgnoreCase(s); }
};

} // namespace Tessary::Platform::Core::OrdinalText
