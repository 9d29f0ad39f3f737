#include "engine/RowsmithService.h"

#include "engine/RowsmithException.h"
#include "engine/Sync/CappedWriter.h"
#include "engine/Sync/DataSync.h"
#include "engine/Sync/FileTextWriter.h"
#include "engine/Sync/ScriptWriter.h"
#include "platform/core/Exceptions.h"
#include "sql-access/SqlBackup.h"
#include "sql-access/Schema/RecordText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace Tessary::Rowsmith {

namespace {

using Platform::Core::CancellationToken;

constexpr qint32 ScriptStatementsPerBatch = 500;

QString FullPath(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

QString TemporaryPath(const QString& full)
{
    return full + u'.' + QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".tmp");
}

// Deletes the temporary file when the operation ends, however it ends; after the move there is
// nothing left to delete.
struct TemporaryFile {
    QString Path;
    ~TemporaryFile()
    {
        if (!Path.isEmpty())
            QFile::remove(Path);
    }
};

// Moves the finished script over the chosen path, replacing a file that is there.
void MoveIntoPlace(const QString& temporary, const QString& full)
{
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(full).constData()) == 0)
        return;
    const int error = errno;
    const QString message = QStringLiteral("Could not move the script to '%1': %2.").arg(full, QString::fromLocal8Bit(std::strerror(error)));
    if (error == EACCES || error == EPERM)
        throw Platform::Core::UnauthorizedAccessException(message);
    throw Platform::Core::IOException(message);
}

Platform::SqlClient::SqlConnection& ClientOf(RowConnection& connection)
{
    Platform::SqlClient::SqlConnection* client = connection.Client();
    if (client == nullptr)
        throw Platform::Core::ArgumentException(QStringLiteral("The target connection can not run statements."),
                                                QStringLiteral("connection"));
    return *client;
}

} // namespace

SyncHeader RowsmithService::Header(const DataMatch& match, const QDateTime& made)
{
    return SyncHeader{match.Source.Server, match.Source.Database, match.Target.Server, match.Target.Database, made};
}

ScriptPreview RowsmithService::PreviewScriptAsync(const DataMatch& match, const std::optional<QStringList>& tables,
                                                  const SyncOptions& options, const QDateTime& made, qint32 maximum,
                                                  CancellationToken token)
{
    const QList<TablePair> pairs = match.Select(tables);
    DataSync::CheckTargets(pairs);
    CappedWriter capped(maximum >= 0 ? maximum : 0);
    SyncSummary summary;
    {
        const std::unique_ptr<RowConnection> source = m_sql->OpenAsync(match.Source, token);
        const std::unique_ptr<RowConnection> target = m_sql->OpenAsync(match.Target, token);
        ScriptWriter script(capped, ScriptStatementsPerBatch);
        summary = DataSync::WriteAsync(pairs, match.TargetSchema, *source, *target, options, Header(match, made), script, token);
    }
    return ScriptPreview{summary, capped.Text(), capped.Cut()};
}

SyncSummary RowsmithService::WriteScriptAsync(const DataMatch& match, const std::optional<QStringList>& tables,
                                              const SyncOptions& options, const QString& path, const QDateTime& made,
                                              CancellationToken token)
{
    const QList<TablePair> pairs = match.Select(tables);
    DataSync::CheckTargets(pairs);
    const QString full = FullPath(path);
    const TemporaryFile temporary{TemporaryPath(full)};
    SyncSummary summary;
    {
        FileTextWriter file(temporary.Path);
        {
            const std::unique_ptr<RowConnection> source = m_sql->OpenAsync(match.Source, token);
            const std::unique_ptr<RowConnection> target = m_sql->OpenAsync(match.Target, token);
            ScriptWriter script(file, ScriptStatementsPerBatch);
            summary = DataSync::WriteAsync(pairs, match.TargetSchema, *source, *target, options, Header(match, made), script, token);
        }
        file.Close();
    }
    MoveIntoPlace(temporary.Path, full);
    return summary;
}

SyncSummary RowsmithService::RunAsync(const DataMatch& match, const std::optional<QStringList>& tables,
                                      const SyncOptions& options, const QDateTime& made, const std::optional<QString>& keep,
                                      CancellationToken token)
{
    const QList<TablePair> pairs = match.Select(tables);
    DataSync::CheckTargets(pairs);
    const QString full = keep ? FullPath(*keep) : QString();
    const TemporaryFile temporary{keep ? TemporaryPath(full) : QString()};
    std::optional<FileTextWriter> file;
    if (keep)
        file.emplace(temporary.Path);
    SyncSummary summary;
    {
        const std::unique_ptr<RowConnection> source = m_sql->OpenAsync(match.Source, token);
        const std::unique_ptr<RowConnection> target = m_sql->OpenAsync(match.Target, token);
        std::optional<ScriptWriter> script;
        if (file)
            script.emplace(*file, ScriptStatementsPerBatch);
        summary = DataSync::RunAsync(pairs, match.TargetSchema, *source, *target, options, Header(match, made),
                                     script ? &*script : nullptr, token);
    }
    if (!keep)
        return summary;
    // The run has committed: a script that can not be kept is only worth a note, never a failure.
    const auto note = [&](const Platform::Core::Exception& e) {
        summary.Notes.append(QStringLiteral("The sync ran, but its script could not be kept in ") + full + QStringLiteral(": ") +
                             e.Message());
    };
    try {
        file->Close();
        MoveIntoPlace(temporary.Path, full);
        summary.KeptScript = full;
    } catch (const Platform::Core::IOException& e) {
        note(e);
    } catch (const Platform::Core::UnauthorizedAccessException& e) {
        note(e);
    }
    return summary;
}

bool RowsmithService::CanBackUp(const DataMatch& match)
{
    return Sql::SqlBackup::CanBackUp(match.Target, match.TargetSchema.ServerInfo);
}

QString RowsmithService::BackUpTargetAsync(const DataMatch& match, const QDateTime& made, CancellationToken token)
{
    if (!CanBackUp(match))
        throw RowsmithException(match.Target.Database +
                                QStringLiteral(" is on Azure SQL, which keeps its own point-in-time backups, so Tessary does not "
                                               "back it up."));
    const std::unique_ptr<RowConnection> target = m_sql->OpenAsync(match.Target, token);
    return Sql::SqlBackup::BackUpAsync(ClientOf(*target), match.Target.Database, made, token);
}

QString ScriptPreview::ToString() const
{
    return Sql::Schema::RecordText(u"ScriptPreview").Field(u"Summary", Summary).Field(u"Text", Text).Field(u"Cut", Cut).Done();
}

} // namespace Tessary::Rowsmith
