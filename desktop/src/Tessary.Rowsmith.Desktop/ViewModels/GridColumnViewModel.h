#pragma once

#include "platform/mvvm/ViewModelBase.h"

#include <QString>

namespace Tessary::Rowsmith::Desktop::ViewModels {

// One shown column of the row grid: its name, whether it is a key column, and how often it differs.
class GridColumnViewModel : public Platform::Mvvm::ViewModelBase {
    Q_OBJECT
public:
    GridColumnViewModel(QString name, bool isKey, qint64 changes, QObject* parent = nullptr)
        : ViewModelBase(parent), m_name(std::move(name)), m_isKey(isKey), m_changes(changes) {}

    const QString& Name() const { return m_name; }
    bool IsKey() const { return m_isKey; }
    // "key", "source | target", or "source | target, 12 differ".
    QString Detail() const;
    double Width() const { return WidthOf(m_isKey); }

    static double WidthOf(bool isKey) { return isKey ? 140.0 : 280.0; }

private:
    QString m_name;
    bool m_isKey;
    qint64 m_changes;
};

} // namespace Tessary::Rowsmith::Desktop::ViewModels
