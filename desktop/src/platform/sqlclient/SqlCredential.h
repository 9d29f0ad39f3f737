#pragma once

#include <QString>
#include <QStringView>

#include <memory>
#include <vector>

namespace Tessary::Platform::SqlClient {

// A SQL login: user name plus a password kept apart from any connection string. The password is
// copied into a buffer of our own that is wiped when the last copy of the credential goes.
class SqlCredential {
public:
    SqlCredential(QString userId, QStringView password);

    const QString& UserId() const noexcept { return m_userId; }
    // The password's UTF-16 units; valid while this credential lives.
    QStringView Password() const noexcept;

private:
    struct WipedBuffer {
        std::vector<char16_t> Units;
        ~WipedBuffer();
    };
    QString m_userId;
    std::shared_ptr<const WipedBuffer> m_password;
};

} // namespace Tessary::Platform::SqlClient
