#include "platform/sqlclient/codec/token/TokenLogin.h"

namespace Tessary::Platform::SqlClient::Codec {

namespace {
constexpr std::uint32_t MaxFeatureData = 1 << 20;
constexpr std::uint32_t MaxFedAuthInfo = 1 << 16;
constexpr std::uint8_t FedAuthInfoStsUrl = 0x01;
constexpr std::uint8_t FedAuthInfoSpn = 0x02;
} // namespace

QString LoginAck::VersionText() const
{
    return QStringLiteral("%1.%2.%3").arg(Major, 2, 10, QLatin1Char('0')).arg(Minor, 2, 10, QLatin1Char('0'))
        .arg(Build, 4, 10, QLatin1Char('0'));
}

LoginAck DecodeLoginAck(TokenInput& in)
{
    const std::uint16_t length = in.U16();
    const std::vector<std::uint8_t> body = in.Take(length);
    ByteReader r(body);
    LoginAck a;
    a.Interface = r.U8();
    a.TdsVersion = r.U32BE();
    a.ProgramName = r.BVarChar();
    a.Major = r.U8();
    a.Minor = r.U8();
    const std::uint8_t high = r.U8();
    a.Build = std::uint16_t(high << 8 | r.U8());
    return a;
}

std::vector<FeatureAck> DecodeFeatureExtAck(TokenInput& in)
{
    std::vector<FeatureAck> acks;
    for (;;) {
        const std::uint8_t id = in.U8();
        if (id == 0xFF)
            return acks;
        const std::uint32_t n = in.U32();
        if (n > MaxFeatureData)
            ThrowProtocol("a FEATUREEXTACK entry is impossibly long");
        acks.push_back({id, in.Take(n)});
    }
}

FedAuthInfo DecodeFedAuthInfo(TokenInput& in)
{
    const std::uint32_t length = in.U32();
    if (length > MaxFedAuthInfo)
        ThrowProtocol("a FEDAUTHINFO token is impossibly long");
    const std::vector<std::uint8_t> body = in.Take(length);
    ByteReader r(body);
    const std::uint32_t count = r.U32();
    FedAuthInfo info;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t id = r.U8();
        const std::uint32_t dataLength = r.U32();
        const std::uint32_t offset = r.U32();
        if (std::uint64_t(offset) + dataLength > body.size() || dataLength % 2 != 0)
            ThrowProtocol("a FEDAUTHINFO entry points outside its token");
        ByteReader data(std::span<const std::uint8_t>(body).subspan(offset, dataLength));
        const QString text = data.Utf16(dataLength / 2);
        if (id == FedAuthInfoStsUrl)
            info.StsUrl = text;
        else if (id == FedAuthInfoSpn)
            info.Spn = text;
    }
    return info;
}

std::vector<std::uint8_t> DecodeSspi(TokenInput& in)
{
    const std::uint16_t length = in.U16();
    return in.Take(length);
}

} // namespace Tessary::Platform::SqlClient::Codec
