#pragma once

#include "platform/core/Exception.h"

#include <QString>

namespace Tessary::Sql {

// A SQL login has no known password, or the server refused the one that was kept; the workspace
// asks the user again, with this message as the reason, and retries once.
class SqlPasswordRequiredException : public Platform::Core::Exception {
public:
    SqlPasswordRequiredException(QString server, QString login, bool refused, std::exception_ptr inner = nullptr);

    const QString& Server() const noexcept { return m_server; }
    const QString& Login() const noexcept { return m_login; }
    bool Refused() const noexcept { return m_refused; }

    TESSARY_EXCEPTION_TYPE_NAME("Tessary.Sql.SqlPasswordRequiredException")

private:
    QString m_server;
    QString m_login;
    bool m_refused;
};

} // namespace Tessary::Sql
