#include "platform/core/AtomicFile.h"
#include "platform/core/Exceptions.h"

#include "support/common/FileSizeLimit.h"
#include "support/common/TemporaryFolder.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <csignal>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace Tessary::Platform::Core;
using Tessary::Tests::FileSizeLimit;
using Tessary::Tests::TemporaryFolder;

namespace {

QByteArray Encoded(const QString& path)
{
    return QFile::encodeName(path);
}

QString LinkTarget(const QString& link)
{
    char buffer[4096];
    const ssize_t size = ::readlink(Encoded(link).constData(), buffer, sizeof buffer);
    return size < 0 ? QString() : QString::fromLocal8Bit(buffer, size);
}

} // namespace

TEST(AtomicFile, TemporaryNameSitsBesideTheTarget)
{
    const QString path = u"/some/folder/desktop.json"_s;
    const QString temp = AtomicFile::TemporaryPathFor(path);
    EXPECT_TRUE(QRegularExpression(u"^/some/folder/desktop\\.json\\.[0-9a-f]{32}\\.tmp$"_s).match(temp).hasMatch())
        << temp.toStdString();
    EXPECT_NE(temp, AtomicFile::TemporaryPathFor(path));
}

TEST(AtomicFile, CreatesAndReplacesLeavingNoTemporaryFile)
{
    TemporaryFolder folder;
    const QString path = folder.File(u"state.json"_s);
    AtomicFile::WriteAllBytes(path, "first");
    EXPECT_EQ(folder.Read(u"state.json"_s), "first");

    ::chmod(QFile::encodeName(path).constData(), 0600);
    AtomicFile::WriteAllBytes(path, QByteArray("second\r\n\0x", 10));
    EXPECT_EQ(folder.Read(u"state.json"_s), QByteArray("second\r\n\0x", 10));
    EXPECT_EQ(folder.Entries(), QStringList{u"state.json"_s});

    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "a replaced file keeps its permissions";

    AtomicFile::WriteAllBytes(path, {});
    EXPECT_EQ(folder.Read(u"state.json"_s), QByteArray());
}

TEST(AtomicFile, FailuresAreIOExceptionsAndLeaveNothingBehind)
{
    TemporaryFolder folder;
    folder.Write(u"blocker"_s, "a file where a folder must be");
    folder.Write(u"target/inside.txt"_s, "the target is a folder");

    const struct { const char* name; QString path; } cases[] = {
        {"folder is a file", folder.File(u"blocker/state.json"_s)},
        {"folder is missing", folder.File(u"missing/state.json"_s)},
        {"target is a non-empty folder", folder.File(u"target"_s)},
    };
    for (const auto& c : cases) {
        try {
            AtomicFile::WriteAllBytes(c.path, "data");
            ADD_FAILURE() << c.name << ": no failure";
        } catch (const IOException& e) {
            EXPECT_TRUE(e.Message().contains(c.path)) << c.name << ": " << e.what();
            EXPECT_TRUE(e.Message().endsWith(u'.')) << c.name;
        }
    }
    EXPECT_EQ(folder.Entries(), (QStringList{u"blocker"_s, u"target"_s}));
    EXPECT_EQ(folder.Entries(u"target"_s), QStringList{u"inside.txt"_s});
    EXPECT_EQ(folder.Read(u"blocker"_s), "a file where a folder must be");
}

TEST(AtomicFile, AWriteThatRunsOutOfSpaceLeavesTheEarlierFileWhole)
{
    TemporaryFolder folder;
    const QByteArray earlier(100, 'e');
    const QString path = folder.Write(u"state.json"_s, earlier);
    {
        FileSizeLimit limit(64);
        if (!limit.Active())
            GTEST_SKIP() << "the file-size limit cannot be lowered here";
        EXPECT_THROW(AtomicFile::WriteAllBytes(path, QByteArray(200, 'n')), IOException);
    }
    EXPECT_EQ(folder.Read(u"state.json"_s), earlier);
    EXPECT_EQ(folder.Entries(), QStringList{u"state.json"_s});
}

TEST(AtomicFile, AWriterKilledHalfWayLeavesTheEarlierFileAndATemporaryFileForRemoveLeftovers)
{
    TemporaryFolder folder;
    const QString path = folder.Write(u"state.json"_s, "earlier");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The kernel itself ends this process in the middle of the write: SIGXFSZ at the limit.
        ::prctl(PR_SET_DUMPABLE, 0);
        std::signal(SIGXFSZ, SIG_DFL);
        rlimit limit {};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 4096;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        try {
            AtomicFile::WriteAllBytes(path, QByteArray(1 << 20, 'n'));
        } catch (...) {
        }
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "status " << status;
    EXPECT_EQ(folder.Read(u"state.json"_s), "earlier");
    ASSERT_EQ(folder.Entries().size(), 2) << folder.Entries().join(u' ').toStdString();

    AtomicFile::RemoveLeftovers(path);
    EXPECT_EQ(folder.Entries(), QStringList{u"state.json"_s});
    EXPECT_EQ(folder.Read(u"state.json"_s), "earlier");
}

TEST(AtomicFile, ALinkedPathWritesTheFileTheLinkLeadsToAndTheLinkStays)
{
    TemporaryFolder folder;
    const QString real = folder.Write(u"real/state.json"_s, "old");
    ::chmod(Encoded(real).constData(), 0640);
    const struct { const char* name; QString link; QString leadsTo; } cases[] = {
        {"absolute", folder.File(u"absolute.json"_s), real},
        {"relative", folder.File(u"relative.json"_s), u"real/state.json"_s},
        {"through another link", folder.File(u"chained.json"_s), u"absolute.json"_s},
    };
    for (const auto& c : cases)
        ASSERT_EQ(::symlink(Encoded(c.leadsTo).constData(), Encoded(c.link).constData()), 0) << c.name;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray text = QByteArray("new through ") + c.name;
        AtomicFile::WriteAllBytes(c.link, text);
        EXPECT_EQ(LinkTarget(c.link), c.leadsTo);
        EXPECT_EQ(folder.Read(u"real/state.json"_s), text);
        struct stat st {};
        ASSERT_EQ(::stat(Encoded(real).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0640u);
    }
    EXPECT_EQ(folder.Entries(u"real"_s), QStringList{u"state.json"_s});

    // A link to a file not made yet makes that file.
    const QString dangling = folder.File(u"dangling.json"_s);
    ASSERT_EQ(::symlink("real/later.json", Encoded(dangling).constData()), 0);
    AtomicFile::WriteAllBytes(dangling, "first");
    EXPECT_EQ(LinkTarget(dangling), u"real/later.json"_s);
    EXPECT_EQ(folder.Read(u"real/later.json"_s), "first");
}

TEST(AtomicFile, RemoveLeftoversDeletesOnlyItsOwnTemporaryNames)
{
    TemporaryFolder folder;
    const QString path = folder.Write(u"state.json"_s, "kept");
    const QString hex = u"0123456789abcdef0123456789abcdef"_s;
    const QStringList leftovers{u"state.json."_s + hex + u".tmp"_s,
                                QFileInfo(AtomicFile::TemporaryPathFor(path)).fileName()};
    const QStringList others{
        u"state.json.0123456789ABCDEF0123456789ABCDEF.tmp"_s, // not our digits
        u"state.json.0123456789abcdef0123456789abcde.tmp"_s,  // one digit short
        u"state.json.notes.tmp"_s,
        u"other.json."_s + hex + u".tmp"_s,
        u"xstate.json."_s + hex + u".tmp"_s,
        u"state.json."_s + hex + u".tmp.keep"_s,
        u"state.json.damaged"_s,
    };
    for (const QString& name : leftovers + others)
        folder.Write(name, "x");
    // A folder of that name is no file of ours.
    folder.Write(u"state.json.1123456789abcdef1123456789abcdef.tmp/inside"_s, "y");

    AtomicFile::RemoveLeftovers(path);

    QStringList expected = others;
    expected << u"state.json"_s << u"state.json.1123456789abcdef1123456789abcdef.tmp"_s;
    expected.sort();
    EXPECT_EQ(folder.Entries(), expected);
    EXPECT_EQ(folder.Read(u"state.json"_s), "kept");

    // Through a link: beside the file it leads to as well.
    const QString linked = folder.Write(u"real/target.json"_s, "t");
    folder.Write(u"real/target.json."_s + u"abcdefabcdefabcdefabcdefabcdefab.tmp"_s, "left");
    const QString link = folder.File(u"link.json"_s);
    ASSERT_EQ(::symlink(Encoded(linked).constData(), Encoded(link).constData()), 0);
    AtomicFile::RemoveLeftovers(link);
    EXPECT_EQ(folder.Entries(u"real"_s), QStringList{u"target.json"_s});

    AtomicFile::RemoveLeftovers(folder.File(u"missing/state.json"_s));
}
