#include "support/tds/TlsIdentity.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <map>
#include <mutex>
#include <stdexcept>

namespace Tessary::Tests::Tds {

namespace {

EVP_PKEY* NewKey()
{
    EVP_PKEY* key = EVP_EC_gen("P-256");
    if (!key)
        throw std::runtime_error("EC key generation failed");
    return key;
}

void AddExtension(X509* cert, X509* issuer, int nid, const char* value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext)
        throw std::runtime_error("certificate extension failed");
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

X509* NewCertificate(EVP_PKEY* key, const char* commonName, long serial)
{
    X509* cert = X509_new();
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 7L * 24 * 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    return cert;
}

} // namespace

std::shared_ptr<const TlsIdentity> TlsIdentity::For(const QStringList& names)
{
    static std::mutex mutex;
    static std::map<QStringList, std::shared_ptr<const TlsIdentity>> made;
    std::lock_guard lock(mutex);
    auto& slot = made[names];
    if (!slot)
        slot = std::make_shared<const TlsIdentity>(names);
    return slot;
}

TlsIdentity::TlsIdentity(const QStringList& names)
{
    EVP_PKEY* caKey = NewKey();
    X509* ca = NewCertificate(caKey, "Tessary Test CA", 1);
    X509_set_issuer_name(ca, X509_get_subject_name(ca));
    AddExtension(ca, ca, NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(ca, ca, NID_key_usage, "critical,keyCertSign,cRLSign");
    AddExtension(ca, ca, NID_subject_key_identifier, "hash");
    X509_sign(ca, caKey, EVP_sha256());

    EVP_PKEY* key = NewKey();
    const QByteArray commonName = names.isEmpty() ? QByteArray("localhost") : names.first().toUtf8();
    X509* leaf = NewCertificate(key, commonName.constData(), 2);
    X509_set_issuer_name(leaf, X509_get_subject_name(ca));
    QStringList alt;
    for (const QString& n : names)
    {
        unsigned char address[16];
        const bool ip = inet_pton(AF_INET, n.toLatin1().constData(), address) == 1
            || inet_pton(AF_INET6, n.toLatin1().constData(), address) == 1;
        alt << (ip ? QStringLiteral("IP:") : QStringLiteral("DNS:")) + n;
    }
    AddExtension(leaf, ca, NID_basic_constraints, "critical,CA:FALSE");
    AddExtension(leaf, ca, NID_key_usage, "critical,digitalSignature,keyEncipherment");
    AddExtension(leaf, ca, NID_ext_key_usage, "serverAuth");
    AddExtension(leaf, ca, NID_authority_key_identifier, "keyid:always");
    if (!alt.isEmpty())
        AddExtension(leaf, ca, NID_subject_alt_name, alt.join(QLatin1Char(',')).toUtf8().constData());
    X509_sign(leaf, caKey, EVP_sha256());

    m_caFile = m_dir.filePath(QStringLiteral("ca.pem"));
    FILE* f = std::fopen(m_caFile.toLocal8Bit().constData(), "w");
    if (!f)
        throw std::runtime_error("cannot write the CA file");
    PEM_write_X509(f, ca);
    std::fclose(f);

    m_context = SSL_CTX_new(TLS_server_method());
    // SQL Server's TLS inside PRELOGIN stops at 1.2; clients must cope with exactly that.
    SSL_CTX_set_max_proto_version(m_context, TLS1_2_VERSION);
    if (SSL_CTX_use_certificate(m_context, leaf) != 1 || SSL_CTX_use_PrivateKey(m_context, key) != 1)
        throw std::runtime_error("server certificate rejected");
    X509_free(leaf);
    X509_free(ca);
    EVP_PKEY_free(key);
    EVP_PKEY_free(caKey);
}

TlsIdentity::~TlsIdentity() { SSL_CTX_free(m_context); }

} // namespace Tessary::Tests::Tds
