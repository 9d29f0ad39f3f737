#pragma once

#include "support/http/TestHttpServer.h"

#include <QMap>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>

#include <mutex>
#include <thread>
#include <vector>

namespace Tessary::Test::Http {

// A loopback stand-in for Entra ID's authorize and token endpoints with a test "browser" that
// follows the authorize address like a user who signs in at once. It checks what a real
// authority checks: the client, PKCE S256 (the verifier must hash to the challenge), the redirect
// address of the code, and refresh tokens it issued and has not revoked.
class FakeEntra {
public:
    struct Grant {
        QString Tenant;
        QString GrantType;
        QUrlQuery Form;
    };

    FakeEntra();
    ~FakeEntra();

    // The authority host to give the credential ("http://127.0.0.1:<port>").
    QString AuthorityHost() const { return m_server.BaseUrl(); }
    QString ClientId() const { return QStringLiteral("test-client"); }
    QString Username() const { return QStringLiteral("ada@contoso.example"); }
    QString HomeTenant() const { return QStringLiteral("aaaaaaaa-1111-2222-3333-444444444444"); }
    QString ObjectId() const { return QStringLiteral("0b1ec7ed-0000-0000-0000-000000000001"); }

    // The browser: follows the authorize address on another thread, then the redirect to the
    // loopback listener. Use as the credential's OpenBrowser.
    void Open(const QUrl& authorize);
    // How the browser behaves: the user refuses, or an attacker's reply with another state comes back.
    void RefuseSignIn() { m_refuse = true; }
    void AnswerWithState(QString state) { m_forcedState = std::move(state); }
    // The listener's answer page to the browser, once it has followed the redirect.
    QByteArray LastBrowserPage();
    int BrowserOpenings() const;

    QList<QUrlQuery> AuthorizeRequests() const;
    QList<Grant> TokenRequests() const;
    void RevokeRefreshTokens();

private:
    ServedResponse Handle(const ReceivedRequest& request);
    ServedResponse Authorize(const QString& tenant, const QUrlQuery& query);
    ServedResponse Token(const QString& tenant, const QUrlQuery& form);
    ServedResponse Issue(const QString& tenant);

    struct Code {
        QString Challenge;
        QString RedirectUri;
    };

    mutable std::mutex m_lock;
    QMap<QString, Code> m_codes;
    QStringList m_refreshTokens;
    QList<QUrlQuery> m_authorizations;
    QList<Grant> m_grants;
    QByteArray m_page;
    int m_openings = 0;
    int m_counter = 0;
    bool m_refuse = false;
    QString m_forcedState;
    std::vector<std::thread> m_browsers;
    TestHttpServer m_server;
};

} // namespace Tessary::Test::Http
