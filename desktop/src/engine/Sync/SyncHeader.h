#pragma once

#include <QDateTime>
#include <QString>

namespace Tessary::Rowsmith {

// The two sides of a synchronisation as the comparison names them, and when its script was made
// (a date and time with its offset from UTC).
struct SyncHeader {
    QString SourceServer{};
    QString SourceDatabase{};
    QString TargetServer{};
    QString TargetDatabase{};
    QDateTime Made{};

    // The same instant is not enough: the offsets must agree too.
    friend bool operator==(const SyncHeader& a, const SyncHeader& b)
    {
        return a.SourceServer == b.SourceServer && a.SourceDatabase == b.SourceDatabase && a.TargetServer == b.TargetServer &&
               a.TargetDatabase == b.TargetDatabase && a.Made == b.Made && a.Made.offsetFromUtc() == b.Made.offsetFromUtc();
    }
    QString ToString() const;
};

} // namespace Tessary::Rowsmith
