#include "support/tds/SspiAcceptor.h"

#include <gssapi/gssapi.h>
#include <gssapi/gssapi_ext.h>

namespace Tessary::Tests::Tds {

namespace {

class KerberosAcceptor final : public SspiAcceptor {
public:
    explicit KerberosAcceptor(const QString& keytab) : m_keytab(keytab.toLocal8Bit()) {}
    ~KerberosAcceptor() override
    {
        OM_uint32 minor = 0;
        if (m_context != GSS_C_NO_CONTEXT)
            gss_delete_sec_context(&minor, &m_context, GSS_C_NO_BUFFER);
        if (m_credential != GSS_C_NO_CREDENTIAL)
            gss_release_cred(&minor, &m_credential);
    }

    Step Accept(const QByteArray& token) override
    {
        OM_uint32 minor = 0;
        Step step;
        if (m_credential == GSS_C_NO_CREDENTIAL) {
            // The keytab is named per acceptor, so parallel servers never share process-wide state.
            // No replay cache: it would be a file shared by every test process.
            gss_key_value_element_desc elements[2] = {{"keytab", m_keytab.constData()}, {"rcache", "none:"}};
            gss_key_value_set_desc store{2, elements};
            if (gss_acquire_cred_from(&minor, GSS_C_NO_NAME, GSS_C_INDEFINITE, GSS_C_NO_OID_SET, GSS_C_ACCEPT, &store,
                                      &m_credential, nullptr, nullptr) != GSS_S_COMPLETE) {
                step.complete = true;
                return step;
            }
        }
        gss_buffer_desc input{static_cast<size_t>(token.size()), const_cast<char*>(token.constData())};
        gss_buffer_desc output{0, nullptr};
        gss_name_t client = GSS_C_NO_NAME;
        const OM_uint32 major = gss_accept_sec_context(&minor, &m_context, m_credential, &input,
                                                       GSS_C_NO_CHANNEL_BINDINGS, &client, nullptr, &output, nullptr,
                                                       nullptr, nullptr);
        step.reply = QByteArray(static_cast<const char*>(output.value), static_cast<int>(output.length));
        gss_release_buffer(&minor, &output);
        if (major == GSS_S_CONTINUE_NEEDED)
            return step;
        step.complete = true;
        step.accepted = major == GSS_S_COMPLETE;
        if (step.accepted && client != GSS_C_NO_NAME) {
            gss_buffer_desc name{0, nullptr};
            gss_display_name(&minor, client, &name, nullptr);
            step.userName = QString::fromUtf8(static_cast<const char*>(name.value), static_cast<int>(name.length));
            gss_release_buffer(&minor, &name);
        }
        if (client != GSS_C_NO_NAME)
            gss_release_name(&minor, &client);
        return step;
    }

private:
    QByteArray m_keytab;
    gss_cred_id_t m_credential = GSS_C_NO_CREDENTIAL;
    gss_ctx_id_t m_context = GSS_C_NO_CONTEXT;
};

} // namespace

std::unique_ptr<SspiAcceptor> MakeKerberosAcceptor(const QString& keytab)
{
    return std::make_unique<KerberosAcceptor>(keytab);
}

} // namespace Tessary::Tests::Tds
