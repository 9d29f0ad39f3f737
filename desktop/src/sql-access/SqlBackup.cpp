#include "sql-access/SqlBackup.h"

#include "platform/core/OrdinalText.h"
#include "platform/sqlclient/SqlCommand.h"
#include "platform/sqlclient/SqlDataReader.h"
#include "sql-access/Schema/TableScript.h"

namespace Tessary::Sql {

using namespace Platform::SqlClient;
namespace OrdinalText = Platform::Core::OrdinalText;

bool SqlBackup::CanBackUp(const SqlTarget& target, const std::optional<Schema::ServerInfo>& server)
{
    if (server)
        return server->EngineEdition >= 1 && server->EngineEdition <= 4;
    const QString host = target.Server.trimmed();
    const QStringView suffix(AzureSqlDnsSuffix);
    return !(host.size() >= suffix.size() && OrdinalText::EqualsIgnoreCase(QStringView(host).right(suffix.size()), suffix));
}

QString SqlBackup::FileName(const QString& database, const QDateTime& now)
{
    QString name = database;
    for (QChar& c : name)
        if (!c.isLetter() && !c.isDigit() && c != QLatin1Char('_') && c != QLatin1Char('-'))
            c = QLatin1Char('_');
    return name + QLatin1Char('-') + now.toUTC().toString(QStringLiteral("yyyyMMdd-HHmmss")) + QStringLiteral(".bak");
}

QString SqlBackup::PathIn(const std::optional<QString>& folder, const QString& fileName)
{
    if (!folder || folder->trimmed().isEmpty())
        return fileName;
    if (folder->endsWith(QLatin1Char('\\')) || folder->endsWith(QLatin1Char('/')))
        return *folder + fileName;
    return *folder + (folder->contains(QLatin1Char('\\')) ? QLatin1Char('\\') : QLatin1Char('/')) + fileName;
}

QString SqlBackup::BackUpAsync(SqlConnection& connection, const QString& database, const QDateTime& now,
                               Platform::Core::CancellationToken token)
{
    // " Sales " names the database Sales everywhere else; the backup must not differ.
    const QString name = database.trimmed();

    std::optional<QString> folder;
    {
        SqlCommand query(QStringLiteral("SELECT CAST(SERVERPROPERTY('InstanceDefaultBackupPath') AS nvarchar(4000));"),
                         &connection);
        const SqlValue value = query.ExecuteScalarAsync(token);
        if (const auto* text = std::get_if<QString>(&value))
            folder = *text;
    }

    const QString fileName = FileName(name, now);
    const QString path = PathIn(folder, fileName);

    SqlCommand backup(QStringLiteral("BACKUP DATABASE ") + Schema::TableScript::Quote(name)
                          + QStringLiteral(" TO DISK = @file WITH COPY_ONLY, INIT, CHECKSUM;"),
                      &connection);
    backup.SetCommandTimeout(0);
    backup.Parameters().Add(QStringLiteral("@file"), SqlDbType::NVarChar, 4000).Value = path;
    backup.ExecuteNonQueryAsync(token);

    if (!folder || folder->trimmed().isEmpty())
        return fileName + QStringLiteral(", in the server's default backup folder");
    return path;
}

} // namespace Tessary::Sql
