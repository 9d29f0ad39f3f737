#pragma once

#include <QString>

// The public Azure cloud and the public client the program signs in as: the one place these live.
// Options default to them; tests point the options at loopback servers instead.
namespace Tessary::Platform::Identity::AzureCloud {

// The Entra ID authority host.
inline QString AuthorityHost() { return QStringLiteral("https://login.microsoftonline.com"); }

// The Azure Resource Manager endpoint (Resource Graph lives under it; its "/.default" is the
// management scope).
inline QString ManagementEndpoint() { return QStringLiteral("https://management.azure.com"); }

// The public client that desktop sign-ins use when none of their own is registered.
inline QString PublicClientId() { return QStringLiteral("04b07795-8ddb-461a-bbee-02f9e1bf7b46"); }

// A sign-in with no tenant goes to the user's own organisation.
inline QString OrganizationsTenant() { return QStringLiteral("organizations"); }

} // namespace Tessary::Platform::Identity::AzureCloud
