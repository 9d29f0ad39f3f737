#include "support/common/ScopedEnvironment.h"

#include <QtGlobal>

namespace Tessary::Tests {

ScopedEnvironment::ScopedEnvironment(const char* name, std::optional<QByteArray> value) : m_name(name)
{
    if (qEnvironmentVariableIsSet(name))
        m_old = qgetenv(name);
    if (value)
        qputenv(name, *value);
    else
        qunsetenv(name);
}

ScopedEnvironment::~ScopedEnvironment()
{
    if (m_old)
        qputenv(m_name.constData(), *m_old);
    else
        qunsetenv(m_name.constData());
}

} // namespace Tessary::Tests
