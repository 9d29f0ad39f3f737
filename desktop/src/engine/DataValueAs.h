#pragma once

#include "engine/DataValue.h"
#include "engine/RowsmithException.h"
#include "engine/ValueKind.h"

#include <variant>

namespace Tessary::Rowsmith {

// The value held as T, or InvalidCastException naming the kind the caller took it for.
template <class T>
const T& DataValueAs(const DataValue& value, ValueKind kind)
{
    if (const T* held = std::get_if<T>(&value))
        return *held;
    throw InvalidCastException(QStringLiteral("The value does not hold a ") + ToString(kind) + QStringLiteral(" value."));
}

} // namespace Tessary::Rowsmith
