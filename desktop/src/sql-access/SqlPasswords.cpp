#include "sql-access/SqlPasswords.h"

#include "foundation/Secrets/OsSecretStore.h"
#include "foundation/Secrets/SecureStoreUnavailableException.h"
#include "platform/core/Exceptions.h"
#include "sql-access/SqlLog.h"
#include "sql-access/SqlPasswordRequiredException.h"

namespace Tessary::Sql {

using namespace Platform::Core;

SqlPasswordRequiredException::SqlPasswordRequiredException(QString server, QString login, bool refused,
                                                           std::exception_ptr inner)
    : Exception(refused ? QStringLiteral("SQL Server refused the password for %1 on %2. Enter it again.").arg(login, server)
                        : QStringLiteral("Enter the password for %1 on %2.").arg(login, server),
                std::move(inner)),
      m_server(std::move(server)), m_login(std::move(login)), m_refused(refused)
{
}

SqlPasswords::SqlPasswords(std::shared_ptr<Core::ISecretStore> store) : m_store(std::move(store))
{
    if (!m_store)
        throw ArgumentException(QStringLiteral("A password keeper needs a secret store."), QStringLiteral("store"));
}

SqlPasswords& SqlPasswords::Shared()
{
    static SqlPasswords shared(std::make_shared<Core::OsSecretStore>());
    return shared;
}

QString SqlPasswords::Key(const QString& server, const QString& login)
{
    if (server.trimmed().isEmpty())
        throw ArgumentException(QStringLiteral("The server is missing."), QStringLiteral("Server"));
    if (login.trimmed().isEmpty())
        throw ArgumentException(QStringLiteral("The user name is missing."), QStringLiteral("UserName"));
    // QString::toLower applies Unicode's own case mapping, never the user's locale.
    return QStringLiteral("sql-login|") + server.trimmed().toLower() + QLatin1Char('|') + login.trimmed().toLower();
}

std::optional<QString> SqlPasswords::Get(const QString& server, const QString& login)
{
    const QString key = Key(server, login);
    {
        const std::lock_guard guard(m_lock);
        if (const auto found = m_memory.constFind(key); found != m_memory.constEnd())
            return *found;
    }
    std::optional<QString> stored = m_store->Get(key);
    if (stored) {
        const std::lock_guard guard(m_lock);
        m_memory.insert(key, *stored);
    }
    return stored;
}

void SqlPasswords::Set(const QString& server, const QString& login, const QString& password, bool remember)
{
    if (password.isEmpty())
        throw ArgumentException(QStringLiteral("The password is missing."), QStringLiteral("Password"));
    const QString key = Key(server, login);
    {
        const std::lock_guard guard(m_lock);
        m_memory.insert(key, password);
    }
    if (remember) {
        try {
            m_store->Set(key, password);
        } catch (const Core::SecureStoreUnavailableException&) {
            throw InvalidOperationException(
                QStringLiteral("Tessary keeps the password until it closes, but cannot remember it: the system's "
                               "secure store cannot be reached. On Linux, install and unlock a keyring such as "
                               "gnome-keyring."),
                std::current_exception());
        }
        return;
    }
    // A copy remembered by an earlier run must go. Remove answers false both when there was none
    // and when the store could not be written, so look again: a copy that is still there is one
    // the user meant to drop, and that must not pass unnoticed.
    if (!m_store->Remove(key) && m_store->Get(key))
        SqlLog::Write(QStringLiteral("Could not remove the remembered password for %1 on %2 from the secure store; "
                                     "it is still there.")
                          .arg(login.trimmed(), server.trimmed()));
}

bool SqlPasswords::Forget(const QString& server, const QString& login)
{
    const QString key = Key(server, login);
    {
        const std::lock_guard guard(m_lock);
        m_memory.remove(key);
    }
    return m_store->Remove(key);
}

} // namespace Tessary::Sql
