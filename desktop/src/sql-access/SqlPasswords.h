#pragma once

#include "foundation/Secrets/ISecretStore.h"

#include <QHash>
#include <QString>
#include <memory>
#include <mutex>
#include <optional>

namespace Tessary::Sql {

// The SQL-login passwords of the process: every password given is kept in memory until the program
// ends, and in the secret store as well when the user asks for it to be remembered. Any thread may
// call any operation.
class SqlPasswords {
public:
    explicit SqlPasswords(std::shared_ptr<Core::ISecretStore> store);

    // The process-wide keeper over the default secret store, made on first use.
    static SqlPasswords& Shared();

    // "sql-login|<server>|<login>", both trimmed and lower-cased; blank parts are refused.
    static QString Key(const QString& server, const QString& login);

    // Memory first, then the store, whose answer is then kept in memory.
    std::optional<QString> Get(const QString& server, const QString& login);
    // Always kept in memory; with remember also in the store, else a stored copy is removed.
    void Set(const QString& server, const QString& login, const QString& password, bool remember);
    // Drops the password from memory and from the store; true when the store held it.
    bool Forget(const QString& server, const QString& login);

private:
    std::shared_ptr<Core::ISecretStore> m_store;
    std::mutex m_lock; // guards m_memory only; the store serialises itself
    QHash<QString, QString> m_memory;
};

} // namespace Tessary::Sql
