#pragma once

#include <QString>
#include <QtGlobal>

namespace Tessary::Sql {

// How one side signs in to SQL Server.
enum class SqlSignIn : qint32 {
    Entra = 0,    // an Entra ID access token from the signed-in account
    Windows = 1,  // integrated security of the current user
    SqlLogin = 2, // a SQL Server login name and password
};

// The member's name: "Entra", "Windows" or "SqlLogin".
QString ToString(SqlSignIn signIn);

} // namespace Tessary::Sql
