#include "support/tds/KerberosRealm.h"

#include <QFile>

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace Tessary::Tests::Tds {

namespace {

const QString Sbin = QStringLiteral("/usr/sbin/");

int FreePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t length = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
    ::close(fd);
    return ntohs(a.sin_port);
}

bool Accepts(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

void Write(const QString& path, const QString& text)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(text.toUtf8()) < 0)
        throw std::runtime_error("cannot write " + path.toStdString());
}

} // namespace

bool KerberosRealm::Available()
{
    for (const char* p : {"krb5kdc", "kdb5_util", "kadmin.local"})
        if (!QFile::exists(Sbin + QLatin1String(p)))
            return false;
    return QFile::exists(QStringLiteral("/usr/bin/kinit"));
}

KerberosRealm::KerberosRealm()
{
    if (!m_dir.isValid())
        throw std::runtime_error("no temporary folder for the realm");
    // The KDC takes a port number, not a listening socket: a free ephemeral port is looked up and
    // handed over; clients reach it over TCP only.
    m_port = FreePort();
    const QString dir = m_dir.path();
    Write(m_dir.filePath(QStringLiteral("kdc.conf")), QStringLiteral(
        "[kdcdefaults]\n kdc_listen = 127.0.0.1:%1\n kdc_tcp_listen = 127.0.0.1:%1\n"
        "[realms]\n %2 = {\n  database_name = %3/principal\n  key_stash_file = %3/stash\n"
        "  acl_file = %3/kadm5.acl\n  max_life = 1h\n  supported_enctypes = aes256-cts-hmac-sha1-96:normal\n }\n"
        "[logging]\n kdc = FILE:%3/kdc.log\n admin_server = FILE:%3/kadmin.log\n")
        .arg(m_port).arg(QLatin1String(Realm), dir));
    Write(m_dir.filePath(QStringLiteral("kadm5.acl")), QString());
    Write(ConfigFile(), QStringLiteral(
        "[libdefaults]\n default_realm = %1\n dns_lookup_kdc = false\n dns_lookup_realm = false\n rdns = false\n"
        " dns_canonicalize_hostname = false\n udp_preference_limit = 1\n"
        "[realms]\n %1 = {\n  kdc = 127.0.0.1:%2\n }\n[domain_realm]\n localhost = %1\n")
        .arg(QLatin1String(Realm)).arg(m_port));
    Run(Sbin + QStringLiteral("kdb5_util"), {QStringLiteral("-r"), QLatin1String(Realm), QStringLiteral("create"),
                                             QStringLiteral("-s"), QStringLiteral("-P"), QStringLiteral("master-pw")});
    m_kdc = std::make_unique<QProcess>();
    m_kdc->setProcessEnvironment(Environment());
    m_kdc->setProcessChannelMode(QProcess::MergedChannels);
    m_kdc->start(Sbin + QStringLiteral("krb5kdc"), {QStringLiteral("-n"), QStringLiteral("-r"), QLatin1String(Realm)});
    if (!m_kdc->waitForStarted(5000))
        throw std::runtime_error("krb5kdc does not start");
    for (int i = 0; i < 200 && !Accepts(m_port); ++i) {
        if (m_kdc->state() == QProcess::NotRunning)
            throw std::runtime_error("krb5kdc stopped: " + m_kdc->readAll().toStdString());
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    if (!Accepts(m_port))
        throw std::runtime_error("krb5kdc does not listen");
}

KerberosRealm::~KerberosRealm()
{
    if (m_kdc) {
        m_kdc->terminate();
        if (!m_kdc->waitForFinished(3000)) {
            m_kdc->kill();
            m_kdc->waitForFinished(3000);
        }
    }
}

void KerberosRealm::Run(const QString& program, const QStringList& arguments, const QByteArray& input) const
{
    QProcess p;
    p.setProcessEnvironment(Environment());
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, arguments);
    p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(20000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw std::runtime_error(program.toStdString() + " failed: " + p.readAll().toStdString());
}

void KerberosRealm::AddUser(const QString& name, const QString& password)
{
    Run(Sbin + QStringLiteral("kadmin.local"), {QStringLiteral("-r"), QLatin1String(Realm), QStringLiteral("-q"),
                                                QStringLiteral("addprinc -pw \"%1\" %2").arg(password, name)});
}

QString KerberosRealm::AddService(const QString& principal)
{
    QString file = principal;
    file.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char(':'), QLatin1Char('_'));
    const QString keytab = m_dir.filePath(file + QStringLiteral(".keytab"));
    const QStringList realm = {QStringLiteral("-r"), QLatin1String(Realm), QStringLiteral("-q")};
    Run(Sbin + QStringLiteral("kadmin.local"), realm + QStringList{QStringLiteral("addprinc -randkey ") + principal});
    Run(Sbin + QStringLiteral("kadmin.local"),
        realm + QStringList{QStringLiteral("ktadd -k %1 %2").arg(keytab, principal)});
    return keytab;
}

bool KerberosRealm::Kinit(const QString& user, const QString& password)
{
    try {
        Run(QStringLiteral("/usr/bin/kinit"), {QStringLiteral("-c"), CredentialCache(), user},
            password.toUtf8() + '\n');
        return true;
    } catch (const std::runtime_error&) {
        return false;
    }
}

QString KerberosRealm::ConfigFile() const { return m_dir.filePath(QStringLiteral("krb5.conf")); }

QString KerberosRealm::CredentialCache() const { return QStringLiteral("FILE:") + m_dir.filePath(QStringLiteral("ccache")); }

QProcessEnvironment KerberosRealm::Environment() const
{
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KRB5_CONFIG"), ConfigFile());
    env.insert(QStringLiteral("KRB5_KDC_PROFILE"), m_dir.filePath(QStringLiteral("kdc.conf")));
    env.insert(QStringLiteral("KRB5CCNAME"), CredentialCache());
    env.insert(QStringLiteral("KRB5RCACHETYPE"), QStringLiteral("none"));
    env.insert(QStringLiteral("KRB5_TRACE"), m_dir.filePath(QStringLiteral("trace.log")));
    return env;
}

void KerberosRealm::UseInThisProcess() const
{
    ::setenv("KRB5_CONFIG", ConfigFile().toLocal8Bit().constData(), 1);
    ::setenv("KRB5CCNAME", CredentialCache().toLocal8Bit().constData(), 1);
    ::setenv("KRB5RCACHETYPE", "none", 1);
}

} // namespace Tessary::Tests::Tds
