#include "platform/identity/Pkce.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

namespace Tessary::Platform::Identity {

namespace {

QByteArray Base64Url(const QByteArray& bytes)
{
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

QByteArray RandomBytes(int count)
{
    // The system generator reads the operating system's cryptographic source.
    QByteArray bytes(count, '\0');
    QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
    return bytes;
}

} // namespace

Pkce Pkce::Generate()
{
    Pkce pkce;
    pkce.Verifier = Base64Url(RandomBytes(32));
    pkce.Challenge = ChallengeFor(pkce.Verifier);
    pkce.State = Base64Url(RandomBytes(16));
    return pkce;
}

QByteArray Pkce::ChallengeFor(const QByteArray& verifier)
{
    return Base64Url(QCryptographicHash::hash(verifier, QCryptographicHash::Sha256));
}

} // namespace Tessary::Platform::Identity
