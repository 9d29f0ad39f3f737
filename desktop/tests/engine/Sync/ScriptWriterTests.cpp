#include "engine/RowsmithException.h"
#include "engine/Sync/BatchSeparator.h"
#include "engine/Sync/CappedWriter.h"
#include "engine/Sync/ScriptWriter.h"
#include "engine/Sync/TeeWriter.h"

#include "engine/QStringPrinting.h"
#include "engine/Sync/SyncTesting.h"

#include <QLocale>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace Tessary::Rowsmith;
using namespace Tessary::Rowsmith::Testing;

namespace {

const QString Guard = S("IF @@ERROR <> 0 OR @@TRANCOUNT = 0 SET NOEXEC ON;");

// The lines a writer produced after its header (the 13 header lines and the first guard).
QStringList Body(const QString& text)
{
    QStringList lines = text.split(S("\r\n"));
    lines.removeLast(); // after the last CR LF
    return lines.mid(14);
}

SyncHeader Header()
{
    return SyncHeader{S("ssrv"), S("src"), S("tsrv"), S("tgt"), QDateTime(QDate(2024, 5, 1), QTime(12, 30), QTimeZone(7200))};
}

class ScriptWriterTest : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale::c()); }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }

    StringWriter output;
    ScriptWriter writer{output, 500};
};

TEST_F(ScriptWriterTest, HeaderNamesTheSidesOnOneLineAndTheTimeInUtc)
{
    SyncHeader header = Header();
    header.TargetDatabase = S("t\r\ngt");
    header.SourceServer = S("s\u2028s\u0085r\u2029v");
    writer.BeginAsync(header, {});
    EXPECT_EQ(output.Text, Lines({S("-- Tessary Rowsmith sync script"), S("-- Makes t  gt on tsrv match src on s s r v."),
                                  S("-- Made 2024-05-01 10:30 UTC."),
                                  S("-- Review it before running. It runs in one transaction: if any statement fails, nothing is changed."),
                                  S(""), S("SET NUMERIC_ROUNDABORT OFF;"),
                                  S("SET ANSI_PADDING, ANSI_WARNINGS, CONCAT_NULL_YIELDS_NULL, ARITHABORT, QUOTED_IDENTIFIER, ANSI_NULLS ON;"),
                                  S("SET XACT_ABORT ON;"), S("SET NOCOUNT ON;"),
                                  S("EXEC sp_set_session_context N'TessarySyncCommitted', NULL;"), S("GO"), S("BEGIN TRANSACTION;"),
                                  S("GO"), Guard}));
}

TEST_F(ScriptWriterTest, MadeTimeTakesTheLocaleTimeSeparator)
{
    QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
    EXPECT_EQ(ScriptWriter::MadeText(Header().Made), S("2024-05-01 10.30"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(ScriptWriter::MadeText(Header().Made), S("2024-05-01 10:30"));
}

TEST_F(ScriptWriterTest, CommentsAreOneLineBetweenRulesAndStatementsSpanningLinesGetABlankLineAfter)
{
    const QString rule = S("-- ") + QString(70, u'=');
    writer.BeginAsync(Header(), {});
    writer.StatementAsync(S("ALTER TABLE a;"), {});
    writer.StatementAsync(S("ALTER TABLE b;"), {});
    writer.CommentAsync(S("dbo.T\r\nx"), {});
    writer.StatementAsync(S("DELETE FROM t\r\nWHERE 1;"), {});
    writer.StatementAsync(S("DELETE FROM t\r\nWHERE 2;"), {});
    writer.StatementAsync(S("SET IDENTITY_INSERT t ON;"), {});
    writer.StatementAsync(S("SET IDENTITY_INSERT t OFF;"), {});
    writer.CommentAsync(S("next"), {});
    writer.StatementAsync(S("UPDATE t\r\nSET x;"), {});
    EXPECT_EQ(Body(output.Text),
              QStringList({S("ALTER TABLE a;"), S("ALTER TABLE b;"), S(""), rule, S("-- dbo.T  x"), rule, S("DELETE FROM t\r\nWHERE 1;"),
                           S(""), S("DELETE FROM t\r\nWHERE 2;"), S(""), S("SET IDENTITY_INSERT t ON;"),
                           S("SET IDENTITY_INSERT t OFF;"), S(""), rule, S("-- next"), rule, S("UPDATE t\r\nSET x;")})
                  .join(S("\r\n"))
                  .split(S("\r\n")));
}

TEST_F(ScriptWriterTest, EndBlockCommitsMarksAndRollsBackWhatFailed)
{
    writer.BeginAsync(Header(), {});
    writer.EndAsync({});
    EXPECT_EQ(Body(output.Text),
              QStringList({S(""), S("GO"), Guard, S("COMMIT TRANSACTION;"), S("EXEC sp_set_session_context N'TessarySyncCommitted', 1;"),
                           S("GO"), S("SET NOEXEC OFF;"), S("GO"), S("IF @@TRANCOUNT > 0 AND SESSION_CONTEXT(N'TessarySyncCommitted') IS NULL"),
                           S("BEGIN"), S("    ROLLBACK TRANSACTION;"),
                           S("    RAISERROR(N'A batch of the sync script failed, so it was rolled back and nothing was changed.', 16, 1);"),
                           S("END;"), S("GO")}));
    EXPECT_EQ(output.Flushes, 1);
}

TEST_F(ScriptWriterTest, ABatchHoldsAtMost500Statements)
{
    for (int count : {500, 501, 1001}) {
        StringWriter text;
        ScriptWriter script(text, 500);
        script.BeginAsync(Header(), {});
        for (int i = 0; i < count; ++i)
            script.StatementAsync(S("ALTER TABLE x") + QString::number(i) + u';', {});
        const QStringList body = Body(text.Text);
        EXPECT_EQ(body.count(S("GO")), (count - 1) / 500) << count;
        if (count == 501) {
            EXPECT_EQ(body[500], S("GO"));
            EXPECT_EQ(body[501], Guard);
            EXPECT_EQ(body[502], S("ALTER TABLE x500;"));
        }
    }
}

TEST_F(ScriptWriterTest, ABatchHoldsAtMostFourMillionCharactersUnlessItHoldsOneStatement)
{
    const QString three = S("--") + QString(3'000'000 - 2, u'x');
    const QString oneAndHalf = S("--") + QString(1'500'000 - 2, u'y');
    const QString five = S("--") + QString(5'000'000 - 2, u'z');
    const QString exact = S("--") + QString(1'000'000 - 2, u'w');
    writer.BeginAsync(Header(), {});
    writer.StatementAsync(three, {});
    writer.StatementAsync(exact, {}); // exactly 4,000,000: still one batch
    writer.StatementAsync(oneAndHalf, {});
    writer.StatementAsync(five, {});
    writer.StatementAsync(S("ALTER TABLE a;"), {});
    const QStringList body = Body(output.Text);
    EXPECT_EQ(body, QStringList({three, exact, S("GO"), Guard, oneAndHalf, S("GO"), Guard, five, S("GO"), Guard, S("ALTER TABLE a;")}));
}

struct Refusal {
    const char* name;
    QString statement;
    const char* message; // none: accepted
};

std::vector<Refusal> Refusals()
{
    const char* go = "A name holds a line that reads GO, which would split the script. Sync this table straight to the target instead.";
    const char* tool = "A name holds a line that script tools would run as a command of their own. Sync this table straight to the "
                       "target instead.";
    const char* variable = "A name holds $(, which script tools would replace with a variable's value. Sync this table straight to "
                           "the target instead.";
    const Refusal cases[] = {
        {"go alone", S("UPDATE [a\r\ngo\r\n] SET x = 1;"), go},
        {"GO with a count", S("UPDATE [a\r\nGO 5\r\n] SET x = 1;"), go},
        {"Go between spaces", S("UPDATE [a\r\n  Go  \r\n] SET x = 1;"), go},
        {"GO after a lone line feed", S("UPDATE [a\nGO\n] SET x = 1;"), go},
        {"GO after U+2028", S("UPDATE [a\u2028GO\u2029] SET x = 1;"), go},
        {"GO after U+0085", S("UPDATE [a\u0085GO 12\u0085] SET x = 1;"), go},
        {"GO inside a line", S("UPDATE [GO] SET [x GO] = 1;"), nullptr},
        {"GO followed by a word", S("UPDATE [a\r\nGOTO] SET x = 1;"), nullptr},
        {":r", S("UPDATE [a\r\n:r c:\\evil.sql\r\n] SET x = 1;"), tool},
        {":setvar", S("UPDATE [a\r\n :setvar x 1] SET x = 1;"), tool},
        {":connect", S("UPDATE [a\u2028:connect other] SET x = 1;"), tool},
        {":on error", S("UPDATE [a\r\n:on error ignore] SET x = 1;"), tool},
        {":out", S("UPDATE [a\r\n:OUT file] SET x = 1;"), tool},
        {":exit", S("UPDATE [a\r\n:exit] SET x = 1;"), tool},
        {"!! shell", S("UPDATE [a\r\n!! rm -rf /] SET x = 1;"), tool},
        {"exit", S("UPDATE [a\r\nexit] SET x = 1;"), tool},
        {"exit(query)", S("UPDATE [a\r\nEXIT(SELECT 1)] SET x = 1;"), tool},
        {"quit", S("UPDATE [a\r\n  quit] SET x = 1;"), tool},
        {"reset", S("UPDATE [a\u2029Reset] SET x = 1;"), tool},
        {"ed", S("UPDATE [a\r\ned] SET x = 1;"), tool},
        {"a word that only starts like one", S("UPDATE [a\r\nedition\r\nexited\r\nquits] SET x = 1;"), nullptr},
        {"a colon inside a line", S("UPDATE [a:r] SET [b!!] = 1;"), nullptr},
        {"a variable", S("UPDATE [a$(x)] SET x = 1;"), variable},
        {"a dollar alone", S("UPDATE [a$] SET [(b] = 1;"), nullptr},
        {"a variable after a lone dollar", S("UPDATE [a$b$(c)] SET x = 1;"), variable},
        {"a dollar at the very end", S("UPDATE [a] SET x = 1;$"), nullptr},
        {"GO after a tab and an ideographic space", S("UPDATE [a\r\n\t\u3000GO\r\n] SET x = 1;"), go},
        {"exit after a form feed", S("UPDATE [a\r\n\fexit] SET x = 1;"), tool},
        {"quit after a no-break space", S("UPDATE [a\r\n\u00a0quit] SET x = 1;"), tool},
    };
    return {std::begin(cases), std::end(cases)};
}

TEST_F(ScriptWriterTest, StatementsThatWouldChangeWhatAScriptToolDoesAreRefused)
{
    for (const Refusal& c : Refusals()) {
        StringWriter text;
        ScriptWriter script(text, 500);
        script.BeginAsync(Header(), {});
        const qsizetype before = text.Text.size();
        if (c.message == nullptr) {
            EXPECT_NO_THROW(script.StatementAsync(c.statement, {})) << c.name;
            continue;
        }
        try {
            script.StatementAsync(c.statement, {});
            ADD_FAILURE() << c.name << ": accepted";
        } catch (const RowsmithException& e) {
            EXPECT_EQ(e.Message(), S(c.message)) << c.name;
        }
        EXPECT_EQ(text.Text.size(), before) << c.name << ": something was written";
    }
}

// The whole script, or the refusal's message, of the statements given as text or as UTF-8.
QString ScriptOf(const QStringList& statements, bool utf8)
{
    StringWriter text;
    ScriptWriter script(text, 500);
    script.BeginAsync(Header(), {});
    try {
        for (const QString& statement : statements) {
            if (utf8)
                script.StatementUtf8Async(statement.toUtf8(), {});
            else
                script.StatementAsync(statement, {});
        }
    } catch (const RowsmithException& e) {
        return S("refused after ") + QString::number(text.Text.size()) + S(": ") + e.Message();
    }
    script.EndAsync({});
    return text.Text;
}

// Statements come back from the spool as UTF-8; plain ASCII ones skip the text's checks, so every
// case the checks know must come out the same either way, and so must the batch breaks, which
// count characters, not bytes.
TEST_F(ScriptWriterTest, AStatementInUtf8IsWrittenOrRefusedExactlyAsItsText)
{
    QList<QStringList> scripts;
    for (const Refusal& c : Refusals())
        scripts.append({S("DELETE FROM [a]\r\nWHERE [k] = 1;"), c.statement, S("ALTER TABLE b;")});
    scripts.append({S("INSERT INTO [dbo].[T] ([Id], [Name])\r\nVALUES (1, N'x');"), S("ALTER TABLE b;"),
                    S("UPDATE [dbo].[T]\r\nSET [a] = 1,\r\n    [b] = N'Grüße'\r\nWHERE [Id] = 1;"), S(""), S("DELETE 1;")});
    for (const char* line : {"\vGO", "\fexit", " \t GO 2", "\tgo", "Quit", "R", "reset", ":x", "!!", "e", "GRANT x", "Id", "exited"})
        scripts.append({S("UPDATE [a\r\n") + S(line) + S("] SET x = 1;")});
    scripts.append({S("UPDATE [a\r\r\n\nGO] SET x = 1;"), S("SELECT '$(x)';")});
    // 1.5 million characters each: as bytes the non-ASCII ones would count twice.
    const QString ascii = S("--") + QString(1'500'000 - 2, u'a');
    const QString accented = S("--") + QString(1'500'000 - 2, u'é');
    scripts.append({ascii, accented, ascii, accented, ascii, S("ALTER TABLE c;")});
    scripts.append({accented, accented, ascii, S("ALTER TABLE c;")});
    for (const QStringList& statements : scripts) {
        const QString expected = ScriptOf(statements, false);
        EXPECT_EQ(ScriptOf(statements, true), expected) << statements.join(S(" | ")).left(200).toStdString();
    }
    // Two in the header, four in the end block, and two breaks between the pairs; bytes would make four.
    EXPECT_EQ(ScriptOf({ascii, accented, ascii, accented, ascii}, true).count(S("\r\nGO\r\n")), 2 + 4 + 2);
}

// Script tools end a batch at a line whose first word is GO, whatever follows once the word has
// ended: a count, a comment, a semicolon or more words.
TEST(BatchSeparatorTest, MatchesALineWhoseFirstWordIsGo)
{
    struct Case {
        const char16_t* text;
        bool separator;
    };
    const Case cases[] = {
        {u"GO", true},          {u"x\r\n\tgo\t5 \r\ny", true}, {u"x\r\nGO5", true},      {u"x\r\nGO 5 5", true},
        {u"x\r\nGO -- x", true}, {u"x\r\ngo 2 --x", true},     {u"x\r\nGO/* x */", true}, {u"x\r\nGO;", true},
        {u"x\r\nGO-", true},     {u"x\r\n GO / 2", true},       {u"x\u2028Go\u3000", true},
        {u"x GO", false},       {u"x\r\nGOTO y", false},        {u"x\r\nGO_1", false},    {u"x\r\nGOx", false},
        {u"x\r\n-- GO", false},  {u"x\r\nG O", false},           {u"x\r\n[GO]", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BatchSeparator::Matches(c.text), c.separator) << QString::fromUtf16(c.text).toStdString();
}

TEST(CappedWriterTest, KeepsAPrefixOfExactlyTheLimitAndTellsWhenTextWasDropped)
{
    CappedWriter capped(10);
    capped.WriteLineAsync(u"12345678", {});
    EXPECT_EQ(capped.Text(), S("12345678\r\n"));
    EXPECT_FALSE(capped.Cut());
    capped.WriteLineAsync(u"9", {});
    EXPECT_EQ(capped.Text(), S("12345678\r\n"));
    EXPECT_TRUE(capped.Cut());

    CappedWriter inside(5);
    inside.WriteLineAsync(u"abcdefgh", {});
    EXPECT_EQ(inside.Text(), S("abcde"));
    EXPECT_TRUE(inside.Cut());

    for (qint32 limit : {0, -3}) {
        CappedWriter none(limit);
        none.Write(u"");
        EXPECT_FALSE(none.Cut());
        none.Write(u"a");
        EXPECT_EQ(none.Text(), QString());
        EXPECT_TRUE(none.Cut());
    }
}

TEST(TeeWriterTest, AFailureOfTheFirstWriterKeepsTheCallFromTheSecond)
{
    RecordingWriter first, second;
    first.OnStatement = [](const QString& sql) {
        if (sql == u"bad")
            throw RowsmithException(S("Refused."));
    };
    TeeWriter tee(first, second);
    tee.BeginAsync(SyncHeader{}, {});
    tee.CommentAsync(S("c"), {});
    tee.StatementAsync(S("good"), {});
    EXPECT_THROW(tee.StatementAsync(S("bad"), {}), RowsmithException);
    tee.EndAsync({});
    const QStringList expected{S("begin"), S("comment c"), S("statement good"), S("end")};
    EXPECT_EQ(first.Calls, expected);
    EXPECT_EQ(second.Calls, expected);
}

} // namespace
