#include "platform/core/AtomicFile.h"
#include "platform/core/Exceptions.h"

#include "support/common/TemporaryFolder.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;
using namespace Tessary::Platform::Core;
using Tessary::Tests::TemporaryFolder;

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
