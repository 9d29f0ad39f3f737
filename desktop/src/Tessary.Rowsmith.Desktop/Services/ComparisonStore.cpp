#include "Tessary.Rowsmith.Desktop/Services/ComparisonStore.h"

#include "Tessary.Rowsmith.Desktop/Services/ComparisonJsonContext.h"
#include "platform/core/Exceptions.h"
#include "platform/core/OrdinalText.h"
#include "shell/Settings/StoreFile.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace Tessary::Rowsmith::Desktop::Services {
namespace {

using Platform::Core::OrdinalText::CompareIgnoreCase;
using Platform::Core::OrdinalText::EqualsIgnoreCase;

[[noreturn]] void Unreadable(const QString& path, std::exception_ptr inner = nullptr)
{
    throw Platform::Core::IOException(
        QStringLiteral("Tessary could not read ") + path + QStringLiteral(", so it leaves that file as it is."), inner);
}

std::optional<QByteArray> ReadAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

} // namespace

ComparisonStore::ComparisonStore(QString path) : m_path(std::move(path)) {}

QList<SavedComparison> ComparisonStore::Load()
{
    const QFileInfo info(m_path);
    if (!info.exists())
        return {};
    const std::optional<QByteArray> bytes = info.isFile() ? ReadAll(m_path) : std::nullopt;
    if (!bytes)
        Unreadable(m_path);
    std::optional<ComparisonList> list;
    try {
        list = ComparisonJsonContext::Deserialize(*bytes);
    } catch (const Platform::Core::JsonException&) {
        const std::exception_ptr failure = std::current_exception();
        const QString damaged = m_path + QStringLiteral(".damaged");
        Tessary::Desktop::Settings::StoreFile::KeepDamaged(m_path);
        // The copy hides its own failures; without it the next write would lose the old list.
        if (ReadAll(damaged) != bytes)
            Unreadable(m_path, failure);
        m_damaged = damaged;
        return {};
    }
    if (!list)
        return {};
    m_sync = list->Sync.value_or(SyncDefaults());
    return list->Comparisons;
}

void ComparisonStore::Save(const SavedComparison& comparison)
{
    QList<SavedComparison> kept;
    for (const SavedComparison& stored : m_comparisons)
        if (!Same(stored, comparison))
            kept.append(stored);
    kept.append(comparison);
    Write(std::move(kept));
}

void ComparisonStore::Remove(const SavedComparison& comparison)
{
    QList<SavedComparison> kept;
    for (const SavedComparison& stored : m_comparisons)
        if (!Same(stored, comparison))
            kept.append(stored);
    Write(std::move(kept));
}

void ComparisonStore::Replace(const SavedComparison& old, const SavedComparison& comparison)
{
    QList<SavedComparison> kept;
    for (const SavedComparison& stored : m_comparisons)
        if (!Same(stored, comparison) && !Same(stored, old))
            kept.append(stored);
    kept.append(comparison);
    Write(std::move(kept));
}

void ComparisonStore::SaveSyncDefaults(const SyncDefaults& sync)
{
    m_sync = sync;
    Write(m_comparisons);
}

bool ComparisonStore::Same(const SavedComparison& a, const SavedComparison& b)
{
    return Same(a.Source, b.Source) && Same(a.Target, b.Target);
}

bool ComparisonStore::Same(const Sql::SqlTarget& a, const Sql::SqlTarget& b)
{
    return EqualsIgnoreCase(a.Server.trimmed(), b.Server.trimmed()) && EqualsIgnoreCase(a.Database.trimmed(), b.Database.trimmed());
}

void ComparisonStore::Write(QList<SavedComparison> comparisons)
{
    std::stable_sort(comparisons.begin(), comparisons.end(), [](const SavedComparison& a, const SavedComparison& b) {
        return CompareIgnoreCase(a.Name(), b.Name()) < 0;
    });
    const QByteArray bytes = ComparisonJsonContext::Serialize(ComparisonList{comparisons, m_sync});
    Tessary::Desktop::Settings::StoreFile::Write(m_path, QString::fromUtf8(bytes));
    m_comparisons = std::move(comparisons);
}

} // namespace Tessary::Rowsmith::Desktop::Services
