#include "platform/sqlclient/codec/Prelogin.h"

#include "platform/sqlclient/codec/ByteReader.h"

#include <vector>

namespace Tessary::Platform::SqlClient::Codec {

EncryptionOption ToEncryptionOption(std::uint8_t byte)
{
    if (byte > 0x03)
        ThrowProtocol("the PRELOGIN encryption option holds an unknown value");
    return EncryptionOption(byte);
}

Bytes EncodePrelogin(const PreloginRequest& request)
{
    struct Option {
        PreloginOption Token;
        Bytes Data;
    };
    std::vector<Option> options;
    // Our version (MS-TDS 2.2.6.5 UL_VERSION big-endian + US_SUBBUILD).
    options.push_back({PreloginOption::Version, {1, 0, 0, 0, 0, 0}});
    options.push_back({PreloginOption::Encryption, {std::uint8_t(request.Encryption)}});
    Bytes inst;
    const QByteArray name = request.Instance.toLocal8Bit();
    inst.assign(name.begin(), name.end());
    inst.push_back(0);
    options.push_back({PreloginOption::InstOpt, inst});
    Bytes thread(4);
    for (int i = 0; i < 4; ++i)
        thread[std::size_t(i)] = std::uint8_t(request.ThreadId >> (8 * (3 - i)));
    options.push_back({PreloginOption::ThreadId, thread});
    options.push_back({PreloginOption::Mars, {0}});
    if (request.FedAuthRequired)
        options.push_back({PreloginOption::FedAuthRequired, {1}});

    Bytes out;
    ByteWriter w(out);
    std::size_t offset = options.size() * 5 + 1;
    for (const Option& o : options) {
        w.U8(std::uint8_t(o.Token));
        w.U16BE(std::uint16_t(offset));
        w.U16BE(std::uint16_t(o.Data.size()));
        offset += o.Data.size();
    }
    w.U8(std::uint8_t(PreloginOption::Terminator));
    for (const Option& o : options)
        w.Raw(o.Data.data(), o.Data.size());
    return out;
}

PreloginResponse DecodePrelogin(std::span<const std::uint8_t> payload)
{
    PreloginResponse response;
    bool sawEncryption = false;
    ByteReader header(payload);
    for (;;) {
        const std::uint8_t token = header.U8();
        if (token == std::uint8_t(PreloginOption::Terminator))
            break;
        const std::uint16_t offset = header.U16BE();
        const std::uint16_t length = header.U16BE();
        if (std::size_t(offset) + length > payload.size())
            ThrowProtocol("a PRELOGIN option points outside the message");
        ByteReader data(payload.subspan(offset, length));
        switch (PreloginOption(token)) {
        case PreloginOption::Version:
            if (length >= 4) {
                response.VersionMajor = data.U8();
                response.VersionMinor = data.U8();
                response.VersionBuild = data.U16BE();
            }
            break;
        case PreloginOption::Encryption:
            if (length < 1)
                ThrowProtocol("the PRELOGIN encryption option is empty");
            response.Encryption = ToEncryptionOption(data.U8());
            sawEncryption = true;
            break;
        case PreloginOption::InstOpt:
            response.InstanceOk = length == 0 || data.U8() == 0;
            break;
        case PreloginOption::FedAuthRequired:
            response.FedAuthRequired = length >= 1 && data.U8() == 1;
            break;
        default:
            // THREADID, MARS, TRACEID, NONCE and options from later versions are not needed.
            break;
        }
    }
    if (!sawEncryption)
        ThrowProtocol("the PRELOGIN response has no encryption option");
    return response;
}

} // namespace Tessary::Platform::SqlClient::Codec
