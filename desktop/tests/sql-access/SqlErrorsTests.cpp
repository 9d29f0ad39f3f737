#include "platform/core/Exceptions.h"
#include "platform/sqlclient/SqlException.h"
#include "sql-access/SqlErrors.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace Tessary::Platform::Core;
using Tessary::Platform::SqlClient::SqlException;
using Tessary::Sql::SqlErrors;

TEST(SqlErrors, IsCertificateProblemWalksTheInnerChain)
{
    const auto wrap = [](std::exception_ptr inner) {
        return std::make_exception_ptr(SqlException::Client(QStringLiteral("A connection was made, then lost."), 0, inner));
    };
    const auto tls = std::make_exception_ptr(TlsAuthenticationException(QStringLiteral("The handshake failed.")));
    const auto mentions = std::make_exception_ptr(IOException(QStringLiteral("The remote CeRtIfIcAtE chain is untrusted.")));
    const auto refused = std::make_exception_ptr(
        SqlException({{18456, 1, 14, QStringLiteral("Login failed for user 'sa'."), {}, {}, 1}}));

    struct Case { const char* name; std::exception_ptr failure; bool expected; };
    const Case cases[] = {
        {"a TLS failure itself", tls, true},
        {"a wrapped TLS failure", wrap(wrap(tls)), true},
        {"an inner message naming a certificate in any case", wrap(mentions), true},
        {"a refused login", refused, false},
        {"a wrapped refused login", wrap(refused), false},
        {"no failure", nullptr, false},
        {"a plain standard failure", std::make_exception_ptr(std::runtime_error("certificate expired")), true},
        {"something not an exception", std::make_exception_ptr(42), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SqlErrors::IsCertificateProblem(c.failure), c.expected) << c.name;

    EXPECT_TRUE(SqlErrors::IsCertificateProblem(TlsAuthenticationException(QStringLiteral("x"))));
    EXPECT_FALSE(SqlErrors::IsCertificateProblem(InvalidOperationException(QStringLiteral("x"))));
}

TEST(SqlErrors, WithoutValuesTakesOutQuotedRowValues)
{
    const QString message = QStringLiteral(
        "Violation of PRIMARY KEY constraint 'PK_T'. Cannot insert duplicate key in object 'dbo.T'. "
        "The duplicate key value is (secret-42).");
    const QString cleaned = SqlErrors::WithoutValues(message);
    EXPECT_FALSE(cleaned.contains(QLatin1String("secret-42"))) << cleaned.toStdString();
    EXPECT_TRUE(cleaned.contains(QLatin1String("PK_T")));
}
