#include "foundation/Diagnostics/DiagnosticLog.h"

#include "foundation/Diagnostics/LogFiles.h"
#include "foundation/Diagnostics/SecretScrubber.h"
#include "foundation/Diagnostics/TessaryPaths.h"
#include "platform/core/Exceptions.h"
#include "platform/core/OrdinalText.h"
#include "platform/core/PrivateFolder.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace Tessary::Core::Diagnostics {

using Platform::Core::Clock;
using Platform::Core::IOException;
using Platform::Core::UnauthorizedAccessException;

namespace {

struct State {
    std::mutex lock;
    std::atomic<bool> on{false};
    int fd = -1;
    QString path;
    std::atomic<int> crashes{0};
    std::atomic<const Clock*> clock{nullptr};
};

std::optional<QString> TurnOnIn(State& state, const std::optional<QString>& folder);

State& TheState()
{
    static State state;
    // Read once, at first use; TurnOnIn takes the state directly so it does not come back here.
    static const bool fromEnvironment = [] {
        const std::optional<QString> value = qEnvironmentVariableIsSet("TESSARY_DIAGNOSTICS")
                                                 ? std::optional<QString>(qEnvironmentVariable("TESSARY_DIAGNOSTICS"))
                                                 : std::nullopt;
        if (DiagnosticLog::IsAskedFor(value))
            TurnOnIn(state, std::nullopt);
        return true;
    }();
    (void)fromEnvironment;
    return state;
}

QDateTime Now(const State& state)
{
    const Clock* clock = state.clock.load();
    return (clock ? *clock : Clock::System()).Now();
}

QString ProcessId()
{
    return QString::number(QCoreApplication::applicationPid());
}

std::optional<QString> EntryName()
{
    return LogFiles::ExecutableName(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget());
}

QString VersionText()
{
    const QStringList parts = QCoreApplication::applicationVersion().split(u'.');
    QStringList numbers;
    for (const QString& part : parts) {
        bool ok = false;
        const uint value = part.toUInt(&ok);
        if (!ok || numbers.size() == 3)
            break;
        numbers << QString::number(value);
    }
    if (numbers.isEmpty())
        return QStringLiteral("unknown");
    while (numbers.size() < 3)
        numbers << QStringLiteral("0");
    return numbers.join(u'.');
}

bool WriteAll(int fd, const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

[[noreturn]] void ThrowFor(int error, const QString& what)
{
    const QString text = what + QStringLiteral(" (%1).").arg(QString::fromLocal8Bit(std::strerror(error)));
    if (error == EACCES || error == EPERM || error == EROFS)
        throw UnauthorizedAccessException(text);
    throw IOException(text);
}

// The caller holds the lock. The log is off from the first statement on.
void CloseLocked(State& state)
{
    state.on.store(false);
    state.path.clear();
    const int fd = state.fd;
    state.fd = -1;
    if (fd >= 0)
        ::close(fd); // a failure to close loses nothing: every line was written through at once
}

// A fresh file: O_EXCL, so a name already on disk (a TurnOff and TurnOn in one millisecond) gets
// a "-2", "-3" … before ".log" instead of being appended to.
std::pair<int, QString> CreateUnique(const QString& folder, const QString& base)
{
    for (int attempt = 1; attempt <= 1000; ++attempt) {
        const QString name = attempt == 1 ? base + QStringLiteral(".log")
                                          : base + QStringLiteral("-%1.log").arg(attempt);
        const QString path = folder + u'/' + name;
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC,
                              0600);
        if (fd >= 0)
            return {fd, path};
        if (errno != EEXIST)
            ThrowFor(errno, QStringLiteral("Could not open the log file '%1'").arg(path));
    }
    ThrowFor(EEXIST, QStringLiteral("Could not find a free log file name in '%1'").arg(folder));
}

std::optional<QString> TurnOnIn(State& state, const std::optional<QString>& folder)
{
    std::lock_guard guard(state.lock);
    if (state.fd >= 0)
        return state.path;
    try {
        const QString dir = folder.value_or(DiagnosticLog::DefaultFolder());
        Platform::Core::PrivateFolder::Create(dir);
        const QString app = DiagnosticLog::AppName();
        LogFiles::Prune(dir, app + u'-', 9);
        const QDateTime now = Now(state);
        const auto [fd, path] = CreateUnique(dir, app + u'-' + LogFiles::FileStamp(now) + u'-' + ProcessId());
        state.fd = fd;
        state.path = path;
        state.on.store(true);
        const QString header =
            QStringLiteral("Tessary diagnostics log for %1 %2\r\n").arg(EntryName().value_or(QStringLiteral("tessary")),
                                                                         VersionText()) +
            QStringLiteral("Started %1, process %2\r\n").arg(LogFiles::LocalWithOffset(now), ProcessId()) +
            QStringLiteral("System: %1 (%2), Qt %3\r\n")
                .arg(QSysInfo::prettyProductName(), QSysInfo::currentCpuArchitecture(), QStringLiteral(QT_VERSION_STR)) +
            QStringLiteral("Passwords, connection strings, tokens and row values are never written here. "
                           "Times are UTC.\r\n");
        if (!WriteAll(fd, header.toUtf8()))
            ThrowFor(errno, QStringLiteral("Could not write the log file '%1'").arg(path));
        return path;
    } catch (const IOException&) {
        CloseLocked(state);
        return std::nullopt;
    } catch (const UnauthorizedAccessException&) {
        CloseLocked(state);
        return std::nullopt;
    } catch (...) {
        CloseLocked(state);
        throw;
    }
}

} // namespace

bool DiagnosticLog::IsOn()
{
    State& state = TheState();
    std::lock_guard guard(state.lock);
    return state.fd >= 0;
}

std::optional<QString> DiagnosticLog::TurnOn(const std::optional<QString>& folder)
{
    return TurnOnIn(TheState(), folder);
}

void DiagnosticLog::TurnOff()
{
    State& state = TheState();
    if (!state.on.load())
        return;
    Write(QStringLiteral("Log"), QStringLiteral("Diagnostics turned off."));
    std::lock_guard guard(state.lock);
    CloseLocked(state);
}

void DiagnosticLog::Write(const QString& area, const std::optional<QString>& message)
{
    State& state = TheState();
    if (!state.on.load())
        return;
    const QString line = LogFiles::UtcStamp(Now(state)) + QStringLiteral("Z [") + area + QStringLiteral("] ") +
                         SecretScrubber::Scrub(message) + QStringLiteral("\r\n");
    const QByteArray bytes = line.toUtf8();
    std::lock_guard guard(state.lock);
    if (state.fd < 0)
        return;
    if (!WriteAll(state.fd, bytes))
        CloseLocked(state);
}

void DiagnosticLog::Error(const QString& area, const QString& what, const std::exception& failure)
{
    if (!TheState().on.load())
        return;
    Write(area, what + QStringLiteral(" failed: ") + Describe(failure));
}

void DiagnosticLog::Error(const QString& area, const QString& what, const std::exception_ptr& failure)
{
    if (!TheState().on.load())
        return;
    Write(area, what + QStringLiteral(" failed: ") + Describe(failure));
}

void DiagnosticLog::UseClock(const Clock* clock)
{
    TheState().clock.store(clock);
}

QString DiagnosticLog::DefaultFolder()
{
    return TessaryPaths::AppDataFolder() + QStringLiteral("/logs");
}

void DiagnosticLog::Prune(const QString& folder, const QString& prefix, int keep)
{
    LogFiles::Prune(folder, prefix, keep);
}

std::optional<QString> DiagnosticLog::SaveCrash(const QString& text, const std::optional<QString>& folder)
{
    const QString scrubbed = SecretScrubber::Scrub(text);
    Write(QStringLiteral("Crash"), scrubbed);
    State& state = TheState();
    // Pruning and creating are one step: two threads saving at once would otherwise both prune to
    // nine and leave eleven files. This is the crash files' own lock, never the log's.
    static std::mutex crashFilesLock;
    const std::lock_guard crashFilesGuard(crashFilesLock);
    try {
        const QString dir = folder.value_or(DefaultFolder());
        Platform::Core::PrivateFolder::Create(dir);
        const QString app = AppName();
        LogFiles::Prune(dir, QStringLiteral("crash-") + app + u'-', 9);
        const int number = state.crashes.fetch_add(1) + 1;
        const QString path = dir + QStringLiteral("/crash-") + app + u'-' + LogFiles::FileStamp(Now(state)) + u'-' +
                             ProcessId() + u'-' + QString::number(number) + QStringLiteral(".log");
        const QByteArray native = QFile::encodeName(path);
        const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0)
            ThrowFor(errno, QStringLiteral("Could not write the crash file '%1'").arg(path));
        // A file of that name from before keeps its old mode through O_TRUNC; it holds a crash now.
        const bool written = ::fchmod(fd, 0600) == 0 && WriteAll(fd, scrubbed.toUtf8());
        const int error = errno;
        if (::close(fd) != 0 || !written)
            ThrowFor(written ? errno : error, QStringLiteral("Could not write the crash file '%1'").arg(path));
        return path;
    } catch (const IOException&) {
        return std::nullopt;
    } catch (const UnauthorizedAccessException&) {
        return std::nullopt;
    }
}

bool DiagnosticLog::IsAskedFor(const std::optional<QString>& value)
{
    if (!value)
        return false;
    const QString trimmed = value->trimmed();
    for (const char16_t* word : {u"1", u"true", u"yes", u"on"})
        if (Platform::Core::OrdinalText::EqualsIgnoreCase(trimmed, QStringView(word)))
            return true;
    return false;
}

QString DiagnosticLog::AppName()
{
    return AppNameFrom(EntryName());
}

QString DiagnosticLog::AppNameFrom(const std::optional<QString>& entryName)
{
    if (!entryName || entryName->isEmpty())
        return QStringLiteral("tessary");
    QString name = *entryName;
    for (QChar& c : name) {
        switch (c.category()) {
        case QChar::Letter_Uppercase:
        case QChar::Letter_Lowercase:
        case QChar::Letter_Titlecase:
        case QChar::Letter_Modifier:
        case QChar::Letter_Other:
        case QChar::Number_DecimalDigit:
            break;
        default:
            if (c != u'.')
                c = u'_';
        }
    }
    return name;
}

QString DiagnosticLog::Describe(const std::exception& failure)
{
    using namespace Platform::Core;
    QString text = TypeNameOf(failure) + QStringLiteral(": ") + MessageOf(failure);
    std::exception_ptr inner = InnerOf(failure);
    while (inner) {
        try {
            std::rethrow_exception(inner);
        } catch (const std::exception& next) {
            text += QStringLiteral("\r\n  Inner: ") + TypeNameOf(next) + QStringLiteral(": ") + MessageOf(next);
            inner = InnerOf(next);
        } catch (...) {
            inner = nullptr; // nothing known about it to add
        }
    }
    const QString trace = StackTraceOf(failure).trimmed();
    if (!trace.isEmpty())
        text += QStringLiteral("\r\n") + trace;
    return SecretScrubber::Scrub(text);
}

QString DiagnosticLog::Describe(const std::exception_ptr& failure)
{
    if (!failure)
        return QString();
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return Describe(e);
    } catch (...) {
        return QStringLiteral("Unknown failure: it carries no type name or message.");
    }
}

} // namespace Tessary::Core::Diagnostics
