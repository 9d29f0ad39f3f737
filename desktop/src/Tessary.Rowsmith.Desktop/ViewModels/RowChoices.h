#pragma once

#include "engine/RowState.h"
#include "engine/Sync/SyncOptions.h"
#include "platform/mvvm/ViewModelBase.h"

#include <QSet>
#include <QString>

namespace Tessary::Rowsmith::Desktop::ViewModels {

// One table's synchronisation choices: which kinds of change a sync may make and which rows (by
// identity text, ordinal) it leaves alone. Outlives any one grid of the table. UI thread only.
class RowChoices : public Platform::Mvvm::ViewModelBase {
    Q_OBJECT
public:
    using ViewModelBase::ViewModelBase;

    bool Insert() const { return m_insert; }
    bool Update() const { return m_update; }
    bool Delete() const { return m_delete; }
    void SetInsert(bool value) { SetKind(m_insert, value, "Insert"); }
    void SetUpdate(bool value) { SetKind(m_update, value, "Update"); }
    void SetDelete(bool value) { SetKind(m_delete, value, "Delete"); }

    int SkipCount() const { return static_cast<int>(m_skipped.size()); }
    bool IsSkipped(const QString& id) const { return m_skipped.contains(id); }
    bool IsDefault() const { return m_insert && m_update && m_delete && m_skipped.isEmpty(); }

    // Whether a sync may change a row of this state at all.
    bool Allows(RowState state) const;
    void SetSkipped(const QString& id, bool skipped);
    void ClearSkipped();
    // A copy: later ticks do not change a choice already handed to the engine.
    TableChoice ToChoice() const;

private:
    void SetKind(bool& field, bool value, std::string_view name);
    void SkippedChanged();

    bool m_insert = true;
    bool m_update = true;
    bool m_delete = true;
    QSet<QString> m_skipped;
};

} // namespace Tessary::Rowsmith::Desktop::ViewModels
