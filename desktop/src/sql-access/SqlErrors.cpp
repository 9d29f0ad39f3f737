#include "sql-access/SqlErrors.h"

#include "foundation/Diagnostics/SecretScrubber.h"
#include "platform/core/Exceptions.h"
#include "platform/core/OrdinalText.h"

namespace Tessary::Sql {

using namespace Platform::Core;

QString SqlErrors::WithoutValues(const QString& text)
{
    return Core::Diagnostics::SecretScrubber::WithoutSqlValues(text);
}

namespace {

bool IsCertificateFailure(const std::exception& failure)
{
    if (dynamic_cast<const TlsAuthenticationException*>(&failure))
        return true;
    return OrdinalText::ToUpper(MessageOf(failure)).contains(QLatin1String("CERTIFICATE"));
}

} // namespace

bool SqlErrors::IsCertificateProblem(const std::exception& failure)
{
    if (IsCertificateFailure(failure))
        return true;
    return IsCertificateProblem(InnerOf(failure));
}

bool SqlErrors::IsCertificateProblem(const std::exception_ptr& failure)
{
    // Inner chains are short; a depth bound keeps a chain that loops on itself from hanging us.
    std::exception_ptr current = failure;
    for (int depth = 0; current && depth < 64; ++depth) {
        try {
            std::rethrow_exception(current);
        } catch (const std::exception& e) {
            if (IsCertificateFailure(e))
                return true;
            current = InnerOf(e);
        } catch (...) {
            return false;
        }
    }
    return false;
}

} // namespace Tessary::Sql
