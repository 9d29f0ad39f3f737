#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace Tessary::Rowsmith {

// The outcome for one table pair; Skipped counts the differing rows its choice refused.
struct TableSync {
    QString Table{}; // the source table's full name
    qint64 Deleted = 0;
    qint64 Updated = 0;
    qint64 Inserted = 0;
    qint64 Skipped = 0;

    qint64 Changes() const noexcept { return Deleted + Updated + Inserted; }

    friend bool operator==(const TableSync&, const TableSync&) = default;
    QString ToString() const;
};

// The outcome of a synchronisation: every given pair in order, the notes for the user, and the
// script kept beside a live run.
struct SyncSummary {
    QList<TableSync> Tables{};
    QStringList Notes{};
    std::optional<QString> KeptScript{};
    // The commit was sent and the connection was lost before any answer: the target may hold
    // every change, or none.
    bool CommitUnconfirmed = false;

    qint64 Changes() const noexcept;

    friend bool operator==(const SyncSummary&, const SyncSummary&) = default;
    QString ToString() const;
};

} // namespace Tessary::Rowsmith
