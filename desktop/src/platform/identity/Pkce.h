#pragma once

#include <QByteArray>

namespace Tessary::Platform::Identity {

// Proof key for one authorization-code exchange (RFC 7636, method S256) and the state that ties
// the browser's reply to this sign-in.
struct Pkce {
    QByteArray Verifier;  // 43 characters of base64url from 32 random bytes
    QByteArray Challenge; // base64url(SHA-256(Verifier)), no padding
    QByteArray State;     // base64url of 16 further random bytes

    static Pkce Generate();
    static QByteArray ChallengeFor(const QByteArray& verifier);
};

} // namespace Tessary::Platform::Identity
