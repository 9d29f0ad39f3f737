#pragma once

#include "engine/DataValue.h"
#include "engine/Sync/RowValues.h"
#include "engine/TablePair.h"
#include "platform/core/Exception.h"

#include <QList>

namespace Tessary::Rowsmith {

// A value the sync was about to write holds bytes that its column's code page does not define.
// Raised from inside a compare's row callback, so it is deliberately no RowsmithException (the
// compare would keep that as the table's error); the spool turns it into the table's failure.
class UndecodedValueException : public Platform::Core::Exception {
public:
    using Exception::Exception;
    TESSARY_EXCEPTION_TYPE_NAME("Tessary.Rowsmith.UndecodedValueException")
};

// Text the client could not decode keeps those bytes apart (so the compare never calls two
// different values the same), but written to the target it would change: it is never written.
class UndecodedValues {
public:
    UndecodedValues() = delete;

    // Fails when a value at one of the positions of a row read on the source side (target false)
    // or the target side was read from char, varchar, text or sql_variant data and holds bytes
    // kept undecoded. The message names the table and the column.
    static void Check(const TablePair& pair, const RowValues& values, const QList<int>& positions, bool target);
    // The positions among these whose column Check looks into at all, found once a table so that
    // a row's check passes over only those (mostly none).
    static QList<int> Checked(const TablePair& pair, const QList<int>& positions, bool target);
};

} // namespace Tessary::Rowsmith
