#pragma once

#include "engine/DataValue.h"

#include <QString>

#include <optional>

// The 8-4-4-4-12 lower-case text of a GUID held in the standard binary layout.
namespace Tessary::Rowsmith::GuidText {

QString Format(const GuidValue& guid);
// Parses the 8-4-4-4-12 form (any case); none when the text is not one.
std::optional<GuidValue> Parse(QStringView text);

} // namespace Tessary::Rowsmith::GuidText
