#include "Tessary.Rowsmith.Desktop/Views/SqlTokens.h"

#include "engine/Sync/ScriptWriter.h"
#include "engine/Sync/TextWriter.h"

#include <QTimeZone>
#include <gtest/gtest.h>

#include <ostream>

using namespace Tessary::Rowsmith;
using namespace Tessary::Rowsmith::Desktop::Views;

namespace Tessary::Rowsmith::Desktop::Views {
// Failing expectations show lines as kind:"text" pieces.
inline void PrintTo(const SqlLine& line, std::ostream* out)
{
    const char* names[] = {"P", "K", "S", "C", "N", "Num"};
    *out << '[';
    for (const auto& [text, kind] : line.Pieces)
        *out << ' ' << names[int(kind)] << ':' << '"' << text.toStdString() << '"';
    *out << " ]";
}
} // namespace Tessary::Rowsmith::Desktop::Views

namespace {

using Piece = std::pair<const char*, SqlTokenKind>;
constexpr auto P = SqlTokenKind::Plain;
constexpr auto K = SqlTokenKind::Keyword;
constexpr auto S = SqlTokenKind::String;
constexpr auto C = SqlTokenKind::Comment;
constexpr auto N = SqlTokenKind::Name;
constexpr auto Num = SqlTokenKind::Number;

QList<SqlLine> Expect(std::initializer_list<std::initializer_list<Piece>> lines)
{
    QList<SqlLine> out;
    for (const auto& line : lines) {
        SqlLine l;
        for (const auto& [text, kind] : line)
            l.Pieces.append({QString::fromUtf8(text), kind});
        out.append(l);
    }
    return out;
}

struct StringWriter : TextWriter {
    QString Text;
    void Write(QStringView characters) override { Text += characters; }
    void FlushAsync(Tessary::Platform::Core::CancellationToken) override {}
};

// A script as the engine writes it: header, a comment, statements over several batches, the end.
QString EngineScript()
{
    StringWriter output;
    ScriptWriter writer(output, 2);
    writer.BeginAsync({QStringLiteral("srv"), QStringLiteral("Sales"), QStringLiteral("tsrv"), QStringLiteral("Sales_Test"),
                       QDateTime(QDate(2024, 5, 1), QTime(12, 30), QTimeZone(0))},
                      {});
    writer.CommentAsync(QStringLiteral("dbo.Orders: 1 deleted, 1 updated, 1 added"), {});
    writer.StatementAsync(QStringLiteral("DELETE FROM [dbo].[Orders] WHERE [Id] = 7;"), {});
    writer.StatementAsync(QStringLiteral("UPDATE [dbo].[Orders] SET [Note] = N'O''Brien\r\nsecond line' WHERE [Id] = 8;"), {});
    writer.StatementAsync(QStringLiteral("INSERT INTO [dbo].[Orders] ([Id], [Total]) VALUES (9, 12.50);"), {});
    writer.EndAsync({});
    return output.Text;
}

} // namespace

TEST(SqlTokens, CutsTrickyTextsIntoPiecesPerLine)
{
    struct Case {
        const char* name;
        const char* text;
        QList<SqlLine> lines;
    };
    const Case cases[] = {
        {"SELECT is plain, bracketed it is a name, Go a keyword", "SELECT [select] Go",
         Expect({{{"SELECT ", P}, {"[select]", N}, {" ", P}, {"Go", K}}})},
        {"@@ words are keywords, variables and temp tables plain", "@@ROWCOUNT @@ @id #tmp",
         Expect({{{"@@ROWCOUNT", K}, {" ", P}, {"@@", K}, {" @id #tmp", P}}})},
        {"N prefix joins the string, IN before a quote does not", "N'abc' IN'x' N'x'",
         Expect({{{"N'abc'", S}, {" IN", P}, {"'x'", S}, {" ", P}, {"N'x'", S}}})},
        {"a lone n and quote at the end is a string", "x n'", Expect({{{"x ", P}, {"n'", S}}})},
        {"doubled quotes stay inside, an unclosed string runs to the end", "'O''Brien' 'abc",
         Expect({{{"'O''Brien'", S}, {" ", P}, {"'abc", S}}})},
        {"line comment at the end of the text", "x -- end", Expect({{{"x ", P}, {"-- end", C}}})},
        {"line comment before CR LF loses the CR", "-- c\r\nGO", Expect({{{"-- c", C}}, {{"GO", K}}})},
        {"block comments do not nest", "/* a /* b */ c */", Expect({{{"/* a /* b */", C}, {" c */", P}}})},
        {"an unclosed block comment runs to the end", "/*/ x\ny", Expect({{{"/*/ x", C}}, {{"y", C}}})},
        {"numbers and words", "x1 1x 1.5.3 .5 0x1F", Expect({{{"x1 ", P}, {"1x", Num}, {" ", P}, {"1.5.3", Num}, {" .", P},
                                                              {"5", Num}, {" ", P}, {"0x1F", Num}}})},
        {"names, doubled closing brackets, adjacent names merge", "[dbo].[T] [a]]b] [a][b]",
         Expect({{{"[dbo]", N}, {".", P}, {"[T]", N}, {" ", P}, {"[a]]b]", N}, {" ", P}, {"[a][b]", N}}})},
        {"an unclosed name runs to the end", "[dbo.T x\nGO", Expect({{{"[dbo.T x", N}}, {{"GO", N}}})},
        {"keywords apart stay apart", "SET NOCOUNT ON;", Expect({{{"SET", K}, {" ", P}, {"NOCOUNT", K}, {" ", P}, {"ON", K}, {";", P}}})},
        {"letters and digits of other scripts are word characters", "café2 Ωx GO١",
         Expect({{{"café2 Ωx GO١", P}}})},
        {"operators are plain", "a-b/c*d", Expect({{{"a-b/c*d", P}}})},
        {"empty text is one empty line", "", Expect({{}})},
        {"a final line feed ends with an empty line", "GO\n", Expect({{{"GO", K}}, {}})},
        {"a line of carriage returns only is empty", "\r\r\nGO", Expect({{}, {{"GO", K}}})},
        {"batch separators as typed", "GO\ngo 5\n Go ", Expect({{{"GO", K}}, {{"go", K}, {" ", P}, {"5", Num}}, {{" ", P}, {"Go", K}, {" ", P}}})},
        {"lone carriage returns inside a piece stay, at a piece's end they go", "a\r\rb\rGO x\r",
         Expect({{{"a\r\rb", P}, {"GO", K}, {" x", P}}})},
        {"comment and string over three lines each", "/* one\r\ntwo\r\nthree */ 'a\nb\nc'",
         Expect({{{"/* one", C}}, {{"two", C}}, {{"three */", C}, {" ", P}, {"'a", S}}, {{"b", S}}, {{"c'", S}}})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SqlTokens::Lines(QString::fromUtf8(c.text)), c.lines) << c.name;
}

TEST(SqlTokens, TokensCoverTheTextAndMergeNeighboursOfOneKind)
{
    const QString texts[] = {QStringLiteral("SELECT 1 -- x\r\n/* y */ [a]]"), QStringLiteral("'unclosed\nN'"), EngineScript(),
                             QString()};
    for (const QString& text : texts) {
        const QList<SqlToken> tokens = SqlTokens::Split(text);
        qint32 at = 0;
        for (qsizetype i = 0; i < tokens.size(); ++i) {
            EXPECT_EQ(tokens[i].Start, at);
            EXPECT_GT(tokens[i].Length, 0);
            if (i > 0) {
                EXPECT_NE(tokens[i].Kind, tokens[i - 1].Kind) << "neighbours of one kind are merged";
            }
            at += tokens[i].Length;
        }
        EXPECT_EQ(at, text.size());
    }
    EXPECT_TRUE(SqlTokens::Split(u"").isEmpty());
}

TEST(SqlTokens, AnEngineScriptColoursItsStatementsAndRejoinsToItsLines)
{
    const QString script = EngineScript();
    const QList<SqlLine> lines = SqlTokens::Lines(script);
    // Joined by line feeds, the pieces give back the script without its carriage returns.
    QStringList joined;
    for (const SqlLine& line : lines) {
        QString text;
        for (const auto& piece : line.Pieces) {
            EXPECT_FALSE(piece.first.isEmpty());
            EXPECT_FALSE(piece.first.contains(u'\n'));
            text += piece.first;
        }
        joined << text;
    }
    EXPECT_EQ(joined.join(u'\n'), QString(script).remove(u'\r'));

    auto find = [&](const char* start) -> SqlLine {
        for (const SqlLine& line : lines)
            if (!line.Pieces.isEmpty() && line.Pieces.first().first.startsWith(QString::fromUtf8(start)))
                return line;
        return {};
    };
    EXPECT_EQ(find("DELETE"), Expect({{{"DELETE", K}, {" ", P}, {"FROM", K}, {" ", P}, {"[dbo]", N}, {".", P}, {"[Orders]", N},
                                        {" ", P}, {"WHERE", K}, {" ", P}, {"[Id]", N}, {" = ", P}, {"7", Num}, {";", P}}})
                                  .first());
    EXPECT_EQ(find("second line"), Expect({{{"second line'", S}, {" ", P}, {"WHERE", K}, {" ", P}, {"[Id]", N}, {" = ", P},
                                             {"8", Num}, {";", P}}})
                                       .first());
    EXPECT_EQ(find("GO"), Expect({{{"GO", K}}}).first());
    EXPECT_EQ(find("-- Tessary").Pieces.size(), 1);
}

TEST(SqlTokens, KeywordSetIsFixedAndIgnoresCase)
{
    for (const char* word : {"alter", "Transaction", "CONCAT_NULL_YIELDS_NULL", "sql_variant", "DateTime2", "xml", "@@", "@@x"})
        EXPECT_TRUE(SqlTokens::IsKeyword(QString::fromLatin1(word))) << word;
    for (const char* word : {"SELECT", "IN", "EXEC", "@x", "@", "DATETIME3", "GOTO"})
        EXPECT_FALSE(SqlTokens::IsKeyword(QString::fromLatin1(word))) << word;
    EXPECT_EQ(StyleClassOf(SqlTokenKind::Name), "name");
    EXPECT_EQ(StyleClassOf(SqlTokenKind::Plain), "");
}
