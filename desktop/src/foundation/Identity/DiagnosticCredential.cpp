#include "foundation/Identity/DiagnosticCredential.h"

#include "foundation/Diagnostics/DiagnosticLog.h"
#include "platform/core/Exceptions.h"

#include <chrono>
#include <cmath>

namespace Tessary::Core::Identity {

using namespace Platform::Core;
using namespace Platform::Identity;
using Diagnostics::DiagnosticLog;

DiagnosticCredential::DiagnosticCredential(std::shared_ptr<TokenCredential> inner, QString description)
    : m_inner(std::move(inner)), m_description(std::move(description))
{
    if (!m_inner)
        throw ArgumentException(QStringLiteral("A diagnostic credential needs a credential to wrap."),
                                QStringLiteral("inner"));
}

QString DiagnosticCredential::TenantText(const std::optional<QString>& tenantId)
{
    if (!tenantId || tenantId->trimmed().isEmpty())
        return QStringLiteral("the home tenant");
    return QStringLiteral("tenant ") + *tenantId;
}

QString DiagnosticCredential::DescribeRequest(const TokenRequestContext& context)
{
    return context.Scopes.join(u' ') + QStringLiteral(" in ") + TenantText(context.TenantId);
}

AccessToken DiagnosticCredential::GetTokenAsync(const TokenRequestContext& context, CancellationToken cancellation)
{
    const auto start = std::chrono::steady_clock::now();
    auto elapsedMs = [start] {
        const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
        return QString::number(std::llround(elapsed.count()));
    };
    AccessToken token;
    try {
        token = m_inner->GetTokenAsync(context, cancellation);
    } catch (const OperationCanceledException&) {
        throw;
    } catch (const std::exception& failure) {
        if (!cancellation.stop_requested())
            DiagnosticLog::Error(QStringLiteral("Token"),
                                 QStringLiteral("A token for ") + DescribeRequest(context) + QStringLiteral(" with ") +
                                     m_description,
                                 failure);
        throw;
    }
    DiagnosticLog::Write(QStringLiteral("Token"),
                         QStringLiteral("Got a token for ") + DescribeRequest(context) + QStringLiteral(" with ") +
                             m_description + QStringLiteral(" in ") + elapsedMs() + QStringLiteral(" ms, good until ") +
                             token.ExpiresOn.toUTC().toString(QStringLiteral("HH:mm:ss")) + QStringLiteral(" UTC"));
    return token;
}

} // namespace Tessary::Core::Identity
