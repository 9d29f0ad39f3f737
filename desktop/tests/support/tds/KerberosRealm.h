#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace Tessary::Tests::Tds {

// A private MIT Kerberos realm for one test: its own database, krb5.conf and a krb5kdc on
// 127.0.0.1, all in a temporary folder that goes with the object (Debian krb5-kdc, krb5-admin-server).
class KerberosRealm {
public:
    static constexpr const char* Realm = "TESSARY.TEST";

    // Whether the KDC programs are installed; tests skip the Kerberos cases otherwise.
    static bool Available();
    KerberosRealm();
    ~KerberosRealm();
    KerberosRealm(const KerberosRealm&) = delete;
    KerberosRealm& operator=(const KerberosRealm&) = delete;

    void AddUser(const QString& name, const QString& password);
    // A service principal such as "MSSQLSvc/localhost:1433"; returns the keytab with its keys.
    QString AddService(const QString& principal);
    // Gets a ticket-granting ticket into CredentialCache(); false when the KDC refuses.
    bool Kinit(const QString& user, const QString& password);

    QString ConfigFile() const;
    QString CredentialCache() const;
    // KRB5_CONFIG and KRB5CCNAME for a client process of this realm.
    QProcessEnvironment Environment() const;
    // Points this process's GSSAPI at the realm (KRB5_CONFIG, KRB5CCNAME); one realm per test process.
    void UseInThisProcess() const;

private:
    void Run(const QString& program, const QStringList& arguments, const QByteArray& input = {}) const;

    QTemporaryDir m_dir;
    int m_port = 0;
    std::unique_ptr<QProcess> m_kdc;
};

} // namespace Tessary::Tests::Tds
