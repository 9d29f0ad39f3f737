#pragma once

#include "platform/core/Exception.h"

namespace Tessary::Platform::Identity {

// A credential tried and failed; the inner chain names the cause.
class AuthenticationFailedException : public Core::Exception {
public:
    using Core::Exception::Exception;
    TESSARY_EXCEPTION_TYPE_NAME("Tessary.Platform.Identity.AuthenticationFailedException")
};

// A credential cannot be used at all here (the tool is missing, nobody is signed in to it).
class CredentialUnavailableException : public Core::Exception {
public:
    using Core::Exception::Exception;
    TESSARY_EXCEPTION_TYPE_NAME("Tessary.Platform.Identity.CredentialUnavailableException")
};

// A token needs the user, and the credential may not open the browser by itself.
class AuthenticationRequiredException : public CredentialUnavailableException {
public:
    using CredentialUnavailableException::CredentialUnavailableException;
    TESSARY_EXCEPTION_TYPE_NAME("Tessary.Platform.Identity.AuthenticationRequiredException")
};

// The token cache's protected storage could not be read or written.
class TokenCachePersistenceException : public Core::Exception {
public:
    using Core::Exception::Exception;
    TESSARY_EXCEPTION_TYPE_NAME("Tessary.Platform.Identity.TokenCachePersistenceException")
};

} // namespace Tessary::Platform::Identity

namespace Tessary::Platform::Identity {

// The token endpoint refused a grant; Error is its OAuth error code ("invalid_grant", ...).
class OAuthErrorException : public AuthenticationFailedException {
public:
    OAuthErrorException(QString message, QString error) : AuthenticationFailedException(std::move(message)), m_error(std::move(error)) {}
    const QString& Error() const noexcept { return m_error; }
    // The user has to sign in again: the refresh token is gone, expired or needs consent.
    bool NeedsInteraction() const { return m_error == u"invalid_grant" || m_error == u"interaction_required" || m_error == u"consent_required" || m_error == u"login_required"; }
    TESSARY_EXCEPTION_TYPE_NAME("Tessary.Platform.Identity.OAuthErrorException")
private:
    QString m_error;
};

} // namespace Tessary::Platform::Identity
