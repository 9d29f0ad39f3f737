#pragma once

#include <QByteArray>

namespace Tessary::Test::Http {

// A throw-away self-signed certificate (P-256) valid for IP 127.0.0.1 and DNS localhost.
struct TestCertificate {
    QByteArray CertificatePem;
    QByteArray PrivateKeyPem;

    static TestCertificate Generate();
};

} // namespace Tessary::Test::Http
