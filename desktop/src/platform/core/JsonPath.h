#pragma once

#include <QString>

// JSON paths as failures report them: "$", "$.source.signIn", "$.include[2]", "$['odd name']".
namespace Tessary::Platform::Core::JsonPath {

inline constexpr char16_t Root[] = u"$";

// The path of a member under parent: ".name" when the name is letters, digits and '_' only,
// "['name']" otherwise.
QString Member(const QString& parent, const QString& name);

// The path of an array item under parent.
QString Index(const QString& parent, qsizetype index);

} // namespace Tessary::Platform::Core::JsonPath
