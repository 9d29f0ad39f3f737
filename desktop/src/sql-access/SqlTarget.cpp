#include "sql-access/SqlTarget.h"

#include <QHashFunctions>

namespace Tessary::Sql {

QString ToString(SqlSignIn signIn)
{
    switch (signIn) {
    case SqlSignIn::Entra: return QStringLiteral("Entra");
    case SqlSignIn::Windows: return QStringLiteral("Windows");
    case SqlSignIn::SqlLogin: return QStringLiteral("SqlLogin");
    }
    return QString::number(qint32(signIn));
}

QString SqlTarget::ToString() const
{
    return QStringLiteral("SqlTarget { Server = %1, Database = %2, SignIn = %3, TrustServerCertificate = %4, UserName = %5 }")
        .arg(Server, Database, Sql::ToString(SignIn),
             TrustServerCertificate ? QStringLiteral("True") : QStringLiteral("False"), UserName.value_or(QString()));
}

size_t qHash(const SqlTarget& target, size_t seed) noexcept
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, target.Server);
    seed = combine(seed, target.Database);
    seed = combine(seed, qint32(target.SignIn));
    seed = combine(seed, target.TrustServerCertificate);
    seed = combine(seed, target.UserName.has_value());
    return combine(seed, target.UserName.value_or(QString()));
}

} // namespace Tessary::Sql
