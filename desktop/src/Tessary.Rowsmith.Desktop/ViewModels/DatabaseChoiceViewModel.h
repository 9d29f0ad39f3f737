#pragma once

#include "platform/mvvm/ViewModelBase.h"
#include "sql-access/SqlTarget.h"

namespace Tessary::Rowsmith::Desktop::ViewModels {

// One database the picker's listing found: the target it stands for, with every entry of the
// listing (server, sign-in, certificate trust) already in it.
// Nothing of it changes after it is made, so it announces nothing.
class DatabaseChoiceViewModel : public Platform::Mvvm::ViewModelBase {
public:
    DatabaseChoiceViewModel(Sql::SqlTarget target, QString detail, QObject* parent = nullptr)
        : ViewModelBase(parent), m_target(std::move(target)), m_detail(std::move(detail))
    {
    }

    const Sql::SqlTarget& Target() const { return m_target; }
    // The database's name.
    const QString& Label() const { return m_target.Database; }
    const QString& Detail() const { return m_detail; }

private:
    Sql::SqlTarget m_target;
    QString m_detail;
};

} // namespace Tessary::Rowsmith::Desktop::ViewModels
