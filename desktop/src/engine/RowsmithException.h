#pragma once

#include "platform/core/Exception.h"

namespace Tessary::Rowsmith {

// The engine's own failure: its message is the user's whole sentence.
class RowsmithException : public Platform::Core::Exception {
public:
    explicit RowsmithException(QString message) : Exception(std::move(message)) {}
    TESSARY_EXCEPTION_TYPE_NAME("Tessary.Rowsmith.RowsmithException")
};

// A value whose in-memory form does not fit the kind it was given with: a programming error.
class InvalidCastException : public Platform::Core::Exception {
public:
    using Exception::Exception;
    TESSARY_EXCEPTION_TYPE_NAME("Tessary.Rowsmith.InvalidCastException")
};

} // namespace Tessary::Rowsmith
