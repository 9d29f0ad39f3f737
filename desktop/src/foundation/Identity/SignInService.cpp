#include "foundation/Identity/SignInService.h"

#include "foundation/Diagnostics/DiagnosticLog.h"
#include "foundation/Identity/SignInRequiredException.h"
#include "foundation/Secrets/SecureStoreUnavailableException.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/Exceptions.h"
#include "platform/core/PrivateFolder.h"
#include "platform/identity/AzureCloud.h"
#include "platform/identity/IdentityExceptions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace Tessary::Core::Identity {

using namespace Platform::Core;
using namespace Platform::Identity;
using Diagnostics::DiagnosticLog;

namespace {

const QString SignInArea = QStringLiteral("SignIn");

// Whether the failure or any failure inside it, followed inwards, is of kind T.
template <class T>
bool ChainContains(std::exception_ptr failure)
{
    while (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const T&) {
            return true;
        } catch (const std::exception& e) {
            failure = InnerOf(e);
        } catch (...) {
            return false;
        }
    }
    return false;
}

SignInAccount AccountOf(const AuthenticationRecord& record)
{
    return {record.Username, record.TenantId};
}

// The record names the user, the tenant and the account: only its owner may read it, like the
// logs beside it. Narrowed where it stands, so that a write which keeps the bits of the file it
// replaces keeps these, and again after the write for a record that is new.
constexpr mode_t RecordMode = 0600;
constexpr mode_t RecordFolderMode = 0700;

void NarrowMode(const QString& path, mode_t mode, bool folder)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (::stat(native.constData(), &st) != 0 || (folder ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode)) ||
        (st.st_mode & 07777) == mode)
        return;
    if (::chmod(native.constData(), mode) != 0)
        throw IOException(QStringLiteral("The sign-in record %1 could not be made private: %2")
                              .arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(std::strerror(errno))));
}

} // namespace

SignInService::SignInService(QString recordPath, bool allowPrompt, std::shared_ptr<SignInCredentialFactory> credentials)
    : m_recordPath(std::move(recordPath)), m_allowPrompt(allowPrompt), m_credentials(std::move(credentials))
{
    if (!m_credentials)
        m_credentials = std::make_shared<SignInCredentialFactory>();
}

QString SignInService::ManagementScope()
{
    return AzureCloud::ManagementEndpoint() + QStringLiteral("/.default");
}

std::shared_ptr<DiagnosticCredential> SignInService::GetCredentialAsync(SignInMode mode, CancellationToken cancellation)
{
    if (mode == SignInMode::AzureCli) {
        AzureCliCredentialOptions options;
        options.ProcessTimeout = std::chrono::seconds(60);
        return std::make_shared<DiagnosticCredential>(m_credentials->CreateAzureCliCredential(std::move(options)),
                                                      QStringLiteral("az login"));
    }
    const std::optional<AuthenticationRecord> record = LoadRecordAsync();
    if (!record && !m_allowPrompt) {
        DiagnosticLog::Write(SignInArea, QStringLiteral("No remembered browser sign-in, so sign in is needed."));
        throw SignInRequiredException();
    }
    std::shared_ptr<AuthenticatingCredential> credential = CreateBrowserCredential(record);
    if (!record)
        AuthenticateAndSaveAsync(*credential, cancellation);
    return std::make_shared<DiagnosticCredential>(std::move(credential), QStringLiteral("the browser sign-in"));
}

SignInAccount SignInService::SignInAsync(CancellationToken cancellation)
{
    const std::shared_ptr<AuthenticatingCredential> credential = CreateBrowserCredential(std::nullopt);
    DiagnosticLog::Write(SignInArea, QStringLiteral("Opening the browser to sign in."));
    const AuthenticationRecord record = AuthenticateAndSaveAsync(*credential, cancellation);
    DiagnosticLog::Write(SignInArea, QStringLiteral("Signed in, in ") +
                                         DiagnosticCredential::TenantText(record.TenantId) +
                                         QStringLiteral("."));
    return AccountOf(record);
}

std::optional<SignInAccount> SignInService::GetAccountAsync(CancellationToken)
{
    const std::optional<AuthenticationRecord> record = LoadRecordAsync();
    if (!record)
        return std::nullopt;
    return AccountOf(*record);
}

bool SignInService::SignOut()
{
    if (!QFileInfo::exists(m_recordPath))
        return false;
    QFile file(m_recordPath);
    if (!file.remove())
        throw IOException(QStringLiteral("The sign-in record %1 could not be deleted: %2")
                              .arg(QDir::toNativeSeparators(m_recordPath), file.errorString()));
    return true;
}

std::shared_ptr<AuthenticatingCredential>
SignInService::CreateBrowserCredential(const std::optional<AuthenticationRecord>& record) const
{
    InteractiveBrowserCredentialOptions options;
    options.AuthenticationRecord = record;
    options.DisableAutomaticAuthentication = !m_allowPrompt;
    options.TokenCachePersistenceOptions = TokenCachePersistenceOptions{.Name = QStringLiteral("tessary")};
    options.AdditionallyAllowedTenants = {QStringLiteral("*")};
    return m_credentials->CreateBrowserCredential(std::move(options));
}

AuthenticationRecord SignInService::AuthenticateAndSaveAsync(AuthenticatingCredential& credential,
                                                             CancellationToken cancellation) const
{
    AuthenticationRecord record;
    try {
        record = credential.AuthenticateAsync({{ManagementScope()}, std::nullopt}, cancellation);
    } catch (const AuthenticationFailedException&) {
        if (ChainContains<TokenCachePersistenceException>(std::current_exception()))
            throw SecureStoreUnavailableException(std::current_exception());
        throw;
    }
    SaveRecordAsync(record);
    return record;
}

std::optional<AuthenticationRecord> SignInService::LoadRecordAsync() const
{
    if (!QFileInfo::exists(m_recordPath))
        return std::nullopt;
    QFile file(m_recordPath);
    if (!file.open(QIODevice::ReadOnly))
        throw IOException(QStringLiteral("The sign-in record %1 could not be opened: %2")
                              .arg(QDir::toNativeSeparators(m_recordPath), file.errorString()));
    const QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw IOException(QStringLiteral("The sign-in record %1 could not be read: %2")
                              .arg(QDir::toNativeSeparators(m_recordPath), file.errorString()));
    try {
        return AuthenticationRecord::Deserialize(content);
    } catch (const JsonException&) {
        // Damaged: counts as signed out, and stays until a sign-in replaces it or sign-out deletes it.
        return std::nullopt;
    }
}

void SignInService::SaveRecordAsync(const AuthenticationRecord& record) const
{
    // A bare file name has no folder of its own to create or narrow.
    if (m_recordPath.contains(u'/')) {
        const QString folder = QFileInfo(m_recordPath).path();
        try {
            PrivateFolder::Create(folder);
        } catch (const IOException&) {
            throw IOException(QStringLiteral("The folder of the sign-in record %1 could not be created.")
                                  .arg(QDir::toNativeSeparators(m_recordPath)),
                              std::current_exception());
        }
        NarrowMode(folder, RecordFolderMode, true);
    }
    NarrowMode(m_recordPath, RecordMode, false);
    AtomicFile::WriteAllBytes(m_recordPath, record.Serialize());
    NarrowMode(m_recordPath, RecordMode, false);
}

} // namespace Tessary::Core::Identity
