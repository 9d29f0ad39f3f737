#pragma once

#include <QString>

// Which Entra token requests a server may make of us. During an Entra login the server names the
// resource and the authority of the token it wants; a server that names anything but Azure SQL
// would otherwise get the user's token for another service.
namespace Tessary::Sql::SqlTokenPolicy {

// The Azure SQL resource of the public or a sovereign cloud, trailing slashes aside.
bool IsAzureSqlResource(const QString& resource);
// An https address on an Entra ID sign-in host.
bool IsEntraAuthority(const QString& authority);

// Fails with a sentence unless both are acceptable; called before any token is requested.
void Check(const QString& resource, const QString& authority);

} // namespace Tessary::Sql::SqlTokenPolicy
