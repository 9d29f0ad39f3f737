#include "platform/identity/AzureCliCredential.h"

#include "platform/core/Exceptions.h"
#include "platform/core/JsonReader.h"
#include "platform/identity/IdentityExceptions.h"
#include "platform/identity/IdentityValidation.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>

namespace Tessary::Platform::Identity {

using namespace Core;

namespace {

// A token answer is a few kilobytes; anything near this is not one.
constexpr qsizetype MaxToolOutput = 1024 * 1024;

QString ResourceOf(const QStringList& scopes)
{
    if (scopes.size() != 1)
        throw ArgumentException(QStringLiteral("The Azure CLI gives a token for one scope at a time."),
                                QStringLiteral("scopes"));
    QString resource = scopes.first();
    if (resource.endsWith(QStringLiteral("/.default")))
        resource.chop(9);
    return resource;
}

QString FirstLine(const QByteArray& text)
{
    const QString all = QString::fromUtf8(text).trimmed();
    const qsizetype end = all.indexOf(u'\n');
    return (end < 0 ? all : all.left(end)).trimmed().left(500);
}

} // namespace

AzureCliCredential::AzureCliCredential(AzureCliCredentialOptions options) : m_options(std::move(options))
{
    if (!m_options.TenantId.isEmpty())
        IdentityValidation::ValidateTenantId(m_options.TenantId);
}

AccessToken AzureCliCredential::GetTokenAsync(const TokenRequestContext& context, CancellationToken cancellation)
{
    IdentityValidation::ValidateScopes(context.Scopes);
    const QString resource = ResourceOf(context.Scopes);
    const std::optional<QString> tenant =
        IdentityValidation::ResolveTenant(context.TenantId, m_options.TenantId, m_options.AdditionallyAllowedTenants);
    ThrowIfCancellationRequested(cancellation);

    const QString program = QStandardPaths::findExecutable(QStringLiteral("az"));
    if (program.isEmpty())
        throw CredentialUnavailableException(
            QStringLiteral("The Azure CLI is not installed. Install it and sign in with az login."));

    QStringList arguments{QStringLiteral("account"), QStringLiteral("get-access-token"), QStringLiteral("--output"),
                          QStringLiteral("json"), QStringLiteral("--resource"), resource};
    if (tenant) {
        arguments.append(QStringLiteral("--tenant"));
        arguments.append(*tenant);
    }

    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    // Not the program's own folder: the tool reads configuration from where it runs.
    process.setWorkingDirectory(QDir::homePath());
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted(10000))
        throw CredentialUnavailableException(
            QStringLiteral("The Azure CLI could not be started. Install it and sign in with az login."));

    const auto deadline = std::chrono::steady_clock::now() + m_options.ProcessTimeout;
    auto stop = [&process] {
        process.kill();
        process.waitForFinished(5000);
    };
    // Read as it comes, so that a tool that writes without end is stopped at the limit instead of
    // filling the memory until the time-out.
    QByteArray output;
    QByteArray errors;
    process.setReadChannel(QProcess::StandardOutput);
    for (;;) {
        const bool running = process.state() != QProcess::NotRunning;
        if (running && !process.waitForReadyRead(50) && process.state() != QProcess::NotRunning)
            process.waitForFinished(50); // standard output closed early: wait for the end itself
        output += process.readAllStandardOutput();
        errors += process.readAllStandardError();
        if (output.size() > MaxToolOutput || errors.size() > MaxToolOutput) {
            stop();
            throw AuthenticationFailedException(
                QStringLiteral("The Azure CLI wrote more than 1 MB, which is no token answer, so Tessary stopped reading it."));
        }
        if (!running)
            break;
        if (cancellation.stop_requested() || std::chrono::steady_clock::now() >= deadline) {
            stop();
            ThrowIfCancellationRequested(cancellation);
            throw AuthenticationFailedException(
                QStringLiteral("The Azure CLI did not answer within %1 seconds.")
                    .arg(std::chrono::duration_cast<std::chrono::seconds>(m_options.ProcessTimeout).count()),
                std::make_exception_ptr(TimeoutException(QStringLiteral("The Azure CLI timed out."))));
        }
    }

    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        if (process.exitCode() == 127 || errors.contains("command not found"))
            throw CredentialUnavailableException(
                QStringLiteral("The Azure CLI is not installed. Install it and sign in with az login."));
        if (errors.contains("az login") || errors.contains("az account set"))
            throw CredentialUnavailableException(
                QStringLiteral("The Azure CLI is not signed in. Run az login, then try again."));
        // Not "token: ", which the log's scrubber takes for a secret and masks to the line end.
        throw AuthenticationFailedException(QStringLiteral("The Azure CLI could not give a token. It said: ") +
                                            FirstLine(errors));
    }
    return ParseOutput(output);
}

AccessToken AzureCliCredential::ParseOutput(const QByteArray& json)
{
    JsonValue document;
    try {
        document = JsonReader::Parse(json);
    } catch (const JsonException&) {
        throw AuthenticationFailedException(QStringLiteral("The Azure CLI's answer was not JSON."),
                                            std::current_exception());
    }
    const JsonValue* token = document.Member(QStringLiteral("accessToken"));
    if (!token || !token->IsString() || token->AsString().isEmpty())
        throw AuthenticationFailedException(QStringLiteral("The Azure CLI's answer held no access token."));

    AccessToken result{token->AsString(), {}};
    const JsonValue& epoch = document.MemberOr(QStringLiteral("expires_on"));
    if (epoch.IsNumber() && epoch.ToInt64()) {
        result.ExpiresOn = QDateTime::fromSecsSinceEpoch(*epoch.ToInt64(), Qt::UTC);
    } else if (const JsonValue* local = document.Member(QStringLiteral("expiresOn")); local && local->IsString()) {
        // "2024-05-01 13:45:10.123456" in the machine's local time.
        QString text = local->AsString();
        if (const qsizetype dot = text.indexOf(u'.'); dot >= 0)
            text.truncate(dot);
        result.ExpiresOn = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUTC();
    }
    if (!result.ExpiresOn.isValid())
        throw AuthenticationFailedException(QStringLiteral("The Azure CLI's answer held no readable expiry time."));
    return result;
}

} // namespace Tessary::Platform::Identity
