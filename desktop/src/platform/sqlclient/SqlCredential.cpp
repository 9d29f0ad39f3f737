#include "platform/sqlclient/SqlCredential.h"

#include <cstring>

namespace Tessary::Platform::SqlClient {

SqlCredential::WipedBuffer::~WipedBuffer()
{
    // volatile stores so the wipe is not optimised away as a dead write.
    volatile char16_t* p = Units.data();
    for (std::size_t i = 0; i < Units.size(); ++i)
        p[i] = 0;
}

SqlCredential::SqlCredential(QString userId, QStringView password) : m_userId(std::move(userId))
{
    auto buffer = std::make_shared<WipedBuffer>();
    buffer->Units.assign(password.utf16(), password.utf16() + password.size());
    m_password = std::move(buffer);
}

QStringView SqlCredential::Password() const noexcept
{
    return QStringView(m_password->Units.data(), qsizetype(m_password->Units.size()));
}

} // namespace Tessary::Platform::SqlClient
