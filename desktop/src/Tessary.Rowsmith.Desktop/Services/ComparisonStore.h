#pragma once

#include "Tessary.Rowsmith.Desktop/Services/SavedComparison.h"
#include "Tessary.Rowsmith.Desktop/Services/SyncDefaults.h"

#include <QList>
#include <QString>
#include <optional>

namespace Tessary::Rowsmith::Desktop::Services {

// Owns "rowsmith-desktop.json": the saved comparisons, sorted by name, and the sync defaults.
// Every change writes the whole file atomically and takes effect only once written; a failed
// write changes nothing here and its IOException or UnauthorizedAccessException reaches the
// caller. UI thread only.
class ComparisonStore {
public:
    explicit ComparisonStore(QString path);

    const QString& Path() const { return m_path; }
    const QList<SavedComparison>& Comparisons() const { return m_comparisons; }
    // Start-up makes the list that Load gave the current one.
    void SetComparisons(QList<SavedComparison> comparisons) { m_comparisons = std::move(comparisons); }
    const SyncDefaults& Sync() const { return m_sync; }
    // Where the copy of an unreadable list went when Load set one aside; none otherwise.
    const std::optional<QString>& Damaged() const { return m_damaged; }

    // The stored comparisons in file order, and Sync from the file. A missing file gives none.
    // Content that is not a valid list is copied to "<file>.damaged" and gives none. A file that
    // cannot be read, or whose copy could not be made, throws IOException and is left alone.
    QList<SavedComparison> Load();

    // Replaces every stored comparison that is Same as this one, or adds it.
    void Save(const SavedComparison& comparison);
    // Drops every stored comparison that is Same as this one.
    void Remove(const SavedComparison& comparison);
    // One write: drops the old comparison (when it is not Same as the new one) and saves the new.
    void Replace(const SavedComparison& old, const SavedComparison& comparison);
    // Sync takes the defaults even when the write then fails.
    void SaveSyncDefaults(const SyncDefaults& sync);

    // Same source and target databases: servers and databases trimmed, ignoring case.
    static bool Same(const SavedComparison& a, const SavedComparison& b);
    static bool Same(const Sql::SqlTarget& a, const Sql::SqlTarget& b);

private:
    void Write(QList<SavedComparison> comparisons);

    QString m_path;
    QList<SavedComparison> m_comparisons;
    SyncDefaults m_sync;
    std::optional<QString> m_damaged;
};

} // namespace Tessary::Rowsmith::Desktop::Services
