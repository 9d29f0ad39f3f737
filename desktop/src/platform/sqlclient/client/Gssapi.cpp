#include "platform/sqlclient/client/Gssapi.h"

#include "platform/core/Exceptions.h"

#include <gssapi/gssapi.h>
#include <gssapi/gssapi_krb5.h>
#include <netdb.h>

namespace Tessary::Platform::SqlClient::Detail {

namespace {

QString StatusText(OM_uint32 major, OM_uint32 minor)
{
    QString text;
    for (const auto& [code, type] : {std::pair{major, GSS_C_GSS_CODE}, std::pair{minor, GSS_C_MECH_CODE}}) {
        OM_uint32 context = 0, ignored = 0;
        do {
            gss_buffer_desc message = GSS_C_EMPTY_BUFFER;
            gss_display_status(&ignored, code, type, GSS_C_NO_OID, &context, &message);
            if (message.length > 0) {
                if (!text.isEmpty())
                    text += QStringLiteral("; ");
                text += QString::fromLocal8Bit(static_cast<const char*>(message.value), qsizetype(message.length));
            }
            gss_release_buffer(&ignored, &message);
        } while (context != 0);
    }
    return text;
}

gss_OID_desc SpnegoOid = {6, const_cast<char*>("\x2b\x06\x01\x05\x05\x02")};

} // namespace

struct GssContext::State {
    gss_name_t Target = GSS_C_NO_NAME;
    gss_ctx_id_t Context = GSS_C_NO_CONTEXT;
    ~State()
    {
        OM_uint32 minor = 0;
        if (Context != GSS_C_NO_CONTEXT)
            gss_delete_sec_context(&minor, &Context, GSS_C_NO_BUFFER);
        if (Target != GSS_C_NO_NAME)
            gss_release_name(&minor, &Target);
    }
};

GssContext::GssContext(const QString& servicePrincipal) : m_state(std::make_unique<State>())
{
    const QByteArray name = servicePrincipal.toUtf8();
    gss_buffer_desc buffer{std::size_t(name.size()), const_cast<char*>(name.constData())};
    OM_uint32 minor = 0;
    const OM_uint32 major = gss_import_name(&minor, &buffer, GSS_KRB5_NT_PRINCIPAL_NAME, &m_state->Target);
    if (GSS_ERROR(major))
        throw Core::UnauthorizedAccessException(
            QStringLiteral("Integrated security can not name %1: %2").arg(servicePrincipal, StatusText(major, minor)));
}

GssContext::~GssContext() = default;

Codec::Bytes GssContext::Step(std::span<const std::uint8_t> serverToken)
{
    gss_buffer_desc input{serverToken.size(), const_cast<std::uint8_t*>(serverToken.data())};
    gss_buffer_desc output = GSS_C_EMPTY_BUFFER;
    OM_uint32 minor = 0, flags = 0;
    const OM_uint32 major = gss_init_sec_context(
        &minor, GSS_C_NO_CREDENTIAL, &m_state->Context, m_state->Target, &SpnegoOid,
        GSS_C_MUTUAL_FLAG | GSS_C_INTEG_FLAG | GSS_C_REPLAY_FLAG | GSS_C_SEQUENCE_FLAG, 0,
        GSS_C_NO_CHANNEL_BINDINGS, serverToken.empty() ? GSS_C_NO_BUFFER : &input, nullptr, &output, &flags, nullptr);
    Codec::Bytes token(static_cast<std::uint8_t*>(output.value), static_cast<std::uint8_t*>(output.value) + output.length);
    OM_uint32 ignored = 0;
    gss_release_buffer(&ignored, &output);
    if (GSS_ERROR(major))
        throw Core::UnauthorizedAccessException(
            QStringLiteral("Integrated security (Kerberos) failed: %1").arg(StatusText(major, minor)));
    m_complete = major == GSS_S_COMPLETE;
    return token;
}

QString GssContext::ServicePrincipalFor(const QString& host, std::uint16_t port)
{
    QString fqdn = host;
    addrinfo hints{};
    hints.ai_flags = AI_CANONNAME;
    addrinfo* result = nullptr;
    if (getaddrinfo(host.toUtf8().constData(), nullptr, &hints, &result) == 0) {
        if (result && result->ai_canonname)
            fqdn = QString::fromUtf8(result->ai_canonname);
        freeaddrinfo(result);
    }
    return QStringLiteral("MSSQLSvc/%1:%2").arg(fqdn.toLower()).arg(port);
}

} // namespace Tessary::Platform::SqlClient::Detail
