#include "engine/Sync/SyncSpool.h"
#include "platform/core/Exceptions.h"

#include "engine/QStringPrinting.h"
#include "engine/Sync/SyncTesting.h"
#include "support/common/ScopedEnvironment.h"
#include "support/common/TemporaryFolder.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <QDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace Tessary::Rowsmith;
using namespace Tessary::Rowsmith::Testing;
using Tessary::Tests::ScopedEnvironment;
using Tessary::Tests::TemporaryFolder;

namespace {

using Spool = DataSync::SyncSpool;

QByteArray Bytes(std::initializer_list<int> bytes)
{
    QByteArray b;
    for (int x : bytes)
        b.append(static_cast<char>(x));
    return b;
}

TEST(SyncSpoolTest, ARecordIsTheKindTheUtf8LengthInSevenBitGroupsAndTheText)
{
    EXPECT_EQ(Spool::Record(0, S("x")), Bytes({0, 1, 'x'}));
    EXPECT_EQ(Spool::Record(1, S("")), Bytes({1, 0}));
    EXPECT_EQ(Spool::Record(1, S("é")), Bytes({1, 2, 0xC3, 0xA9}));
    EXPECT_EQ(Spool::Record(1, QString(127, u'a')).left(2), Bytes({1, 127}));
    EXPECT_EQ(Spool::Record(1, QString(128, u'a')).left(3), Bytes({1, 0x80, 0x01}));
    EXPECT_EQ(Spool::Record(0, QString(300, u'a')).left(3), Bytes({0, 0xAC, 0x02}));
    EXPECT_EQ(Spool::Record(1, QString(300, u'a')).size(), 303);
}

TEST(SyncSpoolTest, ReplayGivesBackEveryRecordInOrderAndAnnouncesEachComment)
{
    const QString big = QString(200'000, u'x') + QStringLiteral("ü");
    Spool spool;
    spool.CommentAsync(S("dbo.Örders"), {});
    spool.StatementAsync(S("DELETE 1;"), {});
    spool.StatementAsync(big, {});
    spool.StatementAsync(S(""), {});
    spool.CommentAsync(S("dbo.B"), {});
    spool.StatementAsync(S("INSERT 2;"), {});

    RecordingWriter writer;
    QStringList announced;
    spool.ReplayAsync(writer, [&](const QString& comment, qint32 index) {
        announced.append(comment + u'@' + QString::number(index) + u'/' + QString::number(writer.Calls.size()));
    }, {});
    EXPECT_EQ(writer.Calls, QStringList({S("comment dbo.Örders"), S("statement DELETE 1;"), S("statement ") + big, S("statement "),
                                         S("comment dbo.B"), S("statement INSERT 2;")}));
    EXPECT_EQ(announced, QStringList({S("dbo.Örders@0/0"), S("dbo.B@1/4")}));
}

TEST(SyncSpoolTest, ASpoolReplaysIntoAnotherSpool)
{
    Spool first, second;
    for (int i = 0; i < 5000; ++i)
        first.StatementAsync(S("statement ") + QString::number(i), {});
    second.CommentAsync(S("t"), {});
    first.ReplayAsync(second, nullptr, {});
    second.StatementAsync(S("last"), {});
    RecordingWriter writer;
    second.ReplayAsync(writer, nullptr, {});
    ASSERT_EQ(writer.Calls.size(), 5002);
    EXPECT_EQ(writer.Calls[1], S("statement statement 0"));
    EXPECT_EQ(writer.Calls[5000], S("statement statement 4999"));
    EXPECT_EQ(writer.Calls.last(), S("statement last"));
}

// Records whose lengths need one to four bytes, in one- and two-byte characters; the small part
// stays in its buffer, the large one passes a megabyte and so holds most of its records in its
// file. Copied or handed over whole, the part replays in its place, comments counted on.
TEST(SyncSpoolTest, APartCopiedOrHandedOverReplaysInItsPlaceWhetherItsBufferOrItsFileHoldsIt)
{
    const QList<QString> texts = {S(""), QString(127, u'a'), QString(128, u'b'), QString(64, u'é'), QString(8191, u'é'),
                                  QString(16384, u'c'), QString(2 * 1024 * 1024 + 3, u'd')};
    for (const bool large : {false, true}) {
        QStringList expected{S("comment t")};
        const auto fill = [&](Spool& part, bool expect) {
            const int rounds = large ? 3 : 1;
            for (int round = 0; round < rounds; ++round)
                for (qsizetype i = 0; i < (large ? texts.size() : 4); ++i) {
                    const QString text = texts[i] + QString::number(round);
                    part.StatementAsync(text, {});
                    if (expect)
                        expected.append(S("statement ") + text);
                }
            part.CommentAsync(S("u"), {});
            if (expect)
                expected.append(S("comment u"));
        };
        Spool copied, whole;
        auto part = std::make_unique<Spool>();
        fill(*part, true);
        expected.append(S("statement last"));
        copied.CommentAsync(S("t"), {});
        part->CopyTo(copied, {});
        copied.StatementAsync(S("last"), {});
        // The copy leaves the part as it was, so it can be handed over next.
        whole.CommentAsync(S("t"), {});
        whole.Append(std::move(part), {});
        whole.StatementAsync(S("last"), {});

        for (Spool* spool : {&copied, &whole}) {
            RecordingWriter writer;
            QStringList announced;
            spool->ReplayAsync(writer, [&](const QString& comment, qint32 index) { announced.append(comment + QString::number(index)); },
                               {});
            EXPECT_EQ(writer.Calls, expected) << large;
            EXPECT_EQ(announced, QStringList({S("t0"), S("u1")})) << large;
        }
    }
}

TEST(SyncSpoolTest, TheFileHasANewNameInTheTemporaryFolderThatIsGoneAtOnce)
{
    TemporaryFolder folder;
    ScopedEnvironment tmp("TMPDIR", folder.Path().toUtf8());
    Spool a, b;
    const QRegularExpression name(S("^tessary-sync-[0-9a-f]{32}\\.tmp$"));
    EXPECT_TRUE(name.match(QFileInfo(a.Path()).fileName()).hasMatch()) << a.Path().toStdString();
    EXPECT_EQ(QFileInfo(a.Path()).absolutePath(), QFileInfo(folder.Path()).absoluteFilePath());
    EXPECT_NE(a.Path(), b.Path());
    a.StatementAsync(S("x"), {});
    EXPECT_TRUE(folder.Entries().isEmpty());
}

TEST(SyncSpoolTest, TheOpenFileHasNoNameAndOnlyItsOwnerMayReadOrWriteIt)
{
    Spool spool;
    int found = 0;
    for (const QString& fd : QDir(S("/proc/self/fd")).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot)) {
        const QByteArray link = QFile::encodeName(S("/proc/self/fd/") + fd);
        char target[4096] = {};
        const ssize_t length = ::readlink(link.constData(), target, sizeof target - 1);
        if (length <= 0 || !QFile::decodeName(QByteArray(target, length)).startsWith(spool.Path()))
            continue;
        ++found;
        EXPECT_TRUE(QByteArray(target, length).endsWith(" (deleted)")) << target;
        struct stat info {};
        ASSERT_EQ(::stat(link.constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        EXPECT_EQ(info.st_nlink, 0u);
    }
    EXPECT_EQ(found, 1);
}

TEST(SyncSpoolTest, ATemporaryFolderThatIsAFileFailsAsAnIOError)
{
    TemporaryFolder folder;
    const QString file = folder.Write(S("not-a-folder"), "x");
    ScopedEnvironment tmp("TMPDIR", file.toUtf8());
    EXPECT_THROW(Spool(), Tessary::Platform::Core::IOException);
}

} // namespace
