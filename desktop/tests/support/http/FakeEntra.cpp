#include "support/http/FakeEntra.h"

#include "platform/http/HttpClient.h"

#include "platform/core/JsonWriter.h"

#include <QCryptographicHash>

#include <initializer_list>

namespace Tessary::Test::Http {

namespace {

QByteArray Base64Url(const QByteArray& bytes)
{
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

using Platform::Core::JsonValue;

// A flat JSON object of the given members, in order.
QByteArray JsonOf(std::initializer_list<std::pair<const char*, JsonValue>> members)
{
    JsonValue object = JsonValue::Object();
    for (const auto& [name, value] : members)
        object.Set(QString::fromLatin1(name), value);
    return Platform::Core::JsonWriter::Write(object);
}

JsonValue Text(const QString& text)
{
    return JsonValue::String(text);
}

QUrlQuery FormOf(const QByteArray& body)
{
    QByteArray spaced = body;
    spaced.replace('+', ' ');
    return QUrlQuery(QString::fromUtf8(spaced));
}

} // namespace

FakeEntra::FakeEntra() : m_server([this](const ReceivedRequest& request) { return Handle(request); }) {}

FakeEntra::~FakeEntra()
{
    for (std::thread& browser : m_browsers)
        browser.join();
}

void FakeEntra::Open(const QUrl& authorize)
{
    std::lock_guard lock(m_lock);
    ++m_openings;
    m_browsers.emplace_back([this, authorize] {
        try {
            Platform::Http::HttpClient browser;
            const auto first = browser.SendAsync(Platform::Http::HttpRequest::Get(authorize));
            const std::optional<QByteArray> location = first.Header("Location");
            if (!location)
                return;
            const auto page = browser.SendAsync(Platform::Http::HttpRequest::Get(QUrl(QString::fromUtf8(*location))));
            std::lock_guard lock(m_lock);
            m_page = page.Body;
        } catch (const std::exception&) {
            // The listener may be gone already (a cancelled sign-in); the test checks the credential.
        }
    });
}

QByteArray FakeEntra::LastBrowserPage()
{
    std::vector<std::thread> browsers;
    {
        std::lock_guard lock(m_lock);
        browsers.swap(m_browsers);
    }
    for (std::thread& browser : browsers)
        browser.join();
    std::lock_guard lock(m_lock);
    return m_page;
}

int FakeEntra::BrowserOpenings() const
{
    std::lock_guard lock(m_lock);
    return m_openings;
}

QList<QUrlQuery> FakeEntra::AuthorizeRequests() const
{
    std::lock_guard lock(m_lock);
    return m_authorizations;
}

QList<FakeEntra::Grant> FakeEntra::TokenRequests() const
{
    std::lock_guard lock(m_lock);
    return m_grants;
}

void FakeEntra::RevokeRefreshTokens()
{
    std::lock_guard lock(m_lock);
    m_refreshTokens.clear();
}

ServedResponse FakeEntra::Handle(const ReceivedRequest& request)
{
    const QStringList parts = QString::fromUtf8(request.Path()).split(u'/', Qt::SkipEmptyParts);
    if (parts.size() != 4 || parts[1] != u"oauth2" || parts[2] != u"v2.0")
        return ServedResponse::Json(404, "{}", "Not Found");
    const QString target = QString::fromUtf8(request.Target);
    if (parts[3] == u"authorize" && request.Method == "GET")
        return Authorize(parts[0], QUrlQuery(target.mid(target.indexOf(u'?') + 1)));
    if (parts[3] == u"token" && request.Method == "POST")
        return Token(parts[0], FormOf(request.Body));
    return ServedResponse::Json(404, "{}", "Not Found");
}

ServedResponse FakeEntra::Authorize(const QString& tenant, const QUrlQuery& query)
{
    std::lock_guard lock(m_lock);
    m_authorizations.append(query);
    const QString redirect = query.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded);
    QUrlQuery answer;
    const QString state = m_forcedState.isEmpty() ? query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded) : m_forcedState;
    if (m_refuse) {
        answer.addQueryItem(QStringLiteral("error"), QStringLiteral("access_denied"));
        answer.addQueryItem(QStringLiteral("error_description"), QStringLiteral("The user cancelled."));
    } else if (query.queryItemValue(QStringLiteral("client_id")) != ClientId() ||
               query.queryItemValue(QStringLiteral("code_challenge_method")) != u"S256" ||
               query.queryItemValue(QStringLiteral("response_type")) != u"code") {
        answer.addQueryItem(QStringLiteral("error"), QStringLiteral("invalid_request"));
    } else {
        const QString code = QStringLiteral("code-%1-%2").arg(tenant).arg(++m_counter);
        m_codes.insert(code, {query.queryItemValue(QStringLiteral("code_challenge")), redirect});
        answer.addQueryItem(QStringLiteral("code"), code);
    }
    answer.addQueryItem(QStringLiteral("state"), state);
    return ServedResponse::Redirect((redirect + QStringLiteral("/?") + answer.toString(QUrl::FullyEncoded)).toUtf8());
}

ServedResponse FakeEntra::Token(const QString& tenant, const QUrlQuery& form)
{
    std::lock_guard lock(m_lock);
    const QString grantType = form.queryItemValue(QStringLiteral("grant_type"), QUrl::FullyDecoded);
    m_grants.append({tenant, grantType, form});
    auto refuse = [](const char* error) {
        return ServedResponse::Json(400, JsonOf({{"error", Text(QString::fromLatin1(error))},
                                           {"error_description", Text("AADSTS70000: refused.\r\nTrace ID: 1")}}),
                                    "Bad Request");
    };
    if (form.queryItemValue(QStringLiteral("client_id")) != ClientId())
        return refuse("invalid_client");
    if (grantType == u"authorization_code") {
        const QString code = form.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
        if (!m_codes.contains(code))
            return refuse("invalid_grant");
        const Code issued = m_codes.take(code);
        const QByteArray verifier = form.queryItemValue(QStringLiteral("code_verifier"), QUrl::FullyDecoded).toLatin1();
        if (Base64Url(QCryptographicHash::hash(verifier, QCryptographicHash::Sha256)) != issued.Challenge.toLatin1() ||
            form.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded) != issued.RedirectUri)
            return refuse("invalid_grant");
        return Issue(tenant);
    }
    if (grantType == u"refresh_token") {
        if (!m_refreshTokens.contains(form.queryItemValue(QStringLiteral("refresh_token"), QUrl::FullyDecoded)))
            return refuse("invalid_grant");
        return Issue(tenant);
    }
    return refuse("unsupported_grant_type");
}

ServedResponse FakeEntra::Issue(const QString& tenant)
{
    const int n = ++m_counter;
    const QString refreshToken = QStringLiteral("rt-%1").arg(n);
    m_refreshTokens.append(refreshToken);
    const QString tid = tenant == u"organizations" || tenant == u"common" ? HomeTenant() : tenant;
    const QByteArray claims = JsonOf({{"preferred_username", Text(Username())}, {"tid", Text(tid)}, {"oid", Text(ObjectId())}});
    const QByteArray idToken = Base64Url("{\"alg\":\"none\"}") + '.' + Base64Url(claims) + '.';
    const QByteArray clientInfo = Base64Url(JsonOf({{"uid", Text(ObjectId())}, {"utid", Text(HomeTenant())}}));
    return ServedResponse::Json(
        200, JsonOf({{"token_type", Text("Bearer")},
                     {"access_token", Text(QStringLiteral("at-%1-%2").arg(tenant).arg(n))},
                     {"expires_in", JsonValue::Number(qint64{3600})},
                     {"refresh_token", Text(refreshToken)},
                     {"id_token", Text(QString::fromLatin1(idToken))},
                     {"client_info", Text(QString::fromLatin1(clientInfo))}}));
}

} // namespace Tessary::Test::Http
