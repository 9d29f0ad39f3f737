#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

typedef struct ssl_ctx_st SSL_CTX;

namespace Tessary::Tests::Tds {

// A CA and a server certificate it signed for the given names (DNS names or IP addresses), made at
// test time; the CA file lets clients verify the chain and the host name.
class TlsIdentity {
public:
    // One identity per set of names for the whole test process (key generation is the slow part).
    static std::shared_ptr<const TlsIdentity> For(const QStringList& names);
    ~TlsIdentity();

    SSL_CTX* Context() const { return m_context; }
    const QString& CaFile() const { return m_caFile; }

    explicit TlsIdentity(const QStringList& names);

private:
    SSL_CTX* m_context = nullptr;
    QString m_caFile;
    QTemporaryDir m_dir;
};

} // namespace Tessary::Tests::Tds
