#include "platform/core/Exceptions.h"
#include "platform/core/PrivateFolder.h"

#include "support/common/TemporaryFolder.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;
using namespace Tessary::Platform::Core;
using Tessary::Tests::TemporaryFolder;

namespace {

unsigned ModeOf(const QString& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return st.st_mode & 0777;
}

} // namespace

TEST(PrivateFolder, NewPartsAreUserOnlyExistingOnesKeepTheirMode)
{
    TemporaryFolder folder;
    QDir(folder.Path()).mkdir(u"shared"_s);
    ::chmod(QFile::encodeName(folder.File(u"shared"_s)).constData(), 0755);

    PrivateFolder::Create(folder.File(u"shared/a/b/logs"_s));
    EXPECT_EQ(ModeOf(folder.File(u"shared"_s)), 0755u);
    for (const QString& made : {u"shared/a"_s, u"shared/a/b"_s, u"shared/a/b/logs"_s})
        EXPECT_EQ(ModeOf(folder.File(made)), 0700u) << made.toStdString();
    PrivateFolder::Create(folder.File(u"shared/a/b/logs/"_s)); // already there: nothing to do
}

TEST(PrivateFolder, AFileInTheWayIsAnIOException)
{
    TemporaryFolder folder;
    folder.Write(u"file"_s, "x");
    for (const QString& path : {folder.File(u"file"_s), folder.File(u"file/logs"_s)}) {
        try {
            PrivateFolder::Create(path);
            ADD_FAILURE() << path.toStdString() << ": made";
        } catch (const IOException& e) {
            EXPECT_TRUE(e.Message().contains(folder.File(u"file"_s))) << e.what();
        }
    }
}
