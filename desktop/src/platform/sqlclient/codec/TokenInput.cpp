#include "platform/sqlclient/codec/TokenInput.h"

#include <algorithm>

namespace Tessary::Platform::SqlClient::Codec {

void ThrowProtocol(const char* what)
{
    throw TdsProtocolException(QStringLiteral("The server broke the TDS protocol: %1.").arg(QLatin1String(what)));
}

void TokenInput::ReadSlow(std::uint8_t* out, std::size_t n)
{
    while (n > 0) {
        Fill();
        const std::size_t take = std::min(n, std::size_t(m_end - m_cur));
        std::memcpy(out, m_cur, take);
        m_cur += take;
        out += take;
        n -= take;
    }
}

void TokenInput::AppendTo(std::vector<std::uint8_t>& out, std::size_t n)
{
    while (n > 0) {
        Fill();
        const std::size_t take = std::min(n, std::size_t(m_end - m_cur));
        out.insert(out.end(), m_cur, m_cur + take);
        m_cur += take;
        n -= take;
    }
}

void TokenInput::AppendTo(ByteBuffer& out, std::size_t n)
{
    AppendTo(out, n, SIZE_MAX);
}

void TokenInput::AppendTo(ByteBuffer& out, std::size_t n, std::size_t ceiling)
{
    // Chunk by chunk, so a length the server only claims never reserves memory up front.
    while (n > 0) {
        Fill();
        const std::size_t take = std::min(n, std::size_t(m_end - m_cur));
        out.AppendWithin(m_cur, take, ceiling);
        m_cur += take;
        n -= take;
    }
}

void TokenInput::Skip(std::size_t n)
{
    while (n > 0) {
        Fill();
        const std::size_t take = std::min(n, std::size_t(m_end - m_cur));
        m_cur += take;
        n -= take;
    }
}

} // namespace Tessary::Platform::SqlClient::Codec
