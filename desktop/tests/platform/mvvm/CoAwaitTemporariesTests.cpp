// g++ 12 destroys a closure or braced aggregate twice when it is made as a temporary inside a
// co_await expression (co_await Background::Run([text] { ... }) frees `text` twice). The
// compiler accepts it and most runs survive it, so the sources are read for the pattern instead:
// name the work first (auto work = [...]{...}; co_await Background::Run(work, token);).

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

// The text from just after co_await to the end of its statement (or of the bracket it sits in).
QString StatementAfter(const QString& text, qsizetype from)
{
    int depth = 0;
    qsizetype at = from;
    for (; at < text.size(); ++at) {
        const QChar c = text[at];
        if (c == u'(' || c == u'[' || c == u'{')
            ++depth;
        else if (c == u')' || c == u']' || c == u'}') {
            if (--depth < 0)
                break;
        } else if (c == u';' && depth == 0)
            break;
    }
    return text.mid(from, at - from);
}

qsizetype SkipBalanced(const QString& text, qsizetype open)
{
    int depth = 0;
    for (qsizetype at = open; at < text.size(); ++at) {
        if (text[at] == u'{')
            ++depth;
        else if (text[at] == u'}' && --depth == 0)
            return at + 1;
    }
    return text.size();
}

// A capture list that copies or owns something: anything but nothing, &, &name and this.
bool OwnsCaptures(const QString& captures)
{
    for (QString item : captures.split(u',', Qt::SkipEmptyParts)) {
        item = item.trimmed();
        if (!item.isEmpty() && !item.startsWith(u'&') && item != QStringLiteral("this"))
            return true;
    }
    return false;
}

// What is wrong with one co_await statement, or nothing.
QString Problem(const QString& statement)
{
    static const QRegularExpression lambda(QStringLiteral(R"(\[([^\[\]]*)\]\s*(\([^)]*\))?\s*(mutable\s*)?(->\s*[\w:<>]+\s*)?\{)"));
    static const QRegularExpression braced(QStringLiteral(R"((\b[A-Z]\w*|>)\s*\{)"));
    QString outside;
    qsizetype at = 0;
    for (auto it = lambda.globalMatch(statement); it.hasNext();) {
        const auto m = it.next();
        if (m.capturedStart() < at)
            continue;
        if (OwnsCaptures(m.captured(1)))
            return QStringLiteral("a lambda that owns its captures");
        outside += statement.mid(at, m.capturedStart() - at);
        at = SkipBalanced(statement, m.capturedEnd() - 1);
    }
    outside += statement.mid(at);
    if (braced.match(outside).hasMatch())
        return QStringLiteral("a braced temporary");
    return {};
}

QStringList Findings(const QString& folder)
{
    QStringList found;
    static const QRegularExpression coAwait(QStringLiteral(R"(\bco_await\b)"));
    QDirIterator files(folder, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        if (path.endsWith(QStringLiteral("CoAwaitTemporariesTests.cpp")))
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        for (auto it = coAwait.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            const QString problem = Problem(StatementAfter(text, m.capturedEnd()));
            if (!problem.isEmpty())
                found << QStringLiteral("%1:%2: %3").arg(path).arg(text.left(m.capturedStart()).count(u'\n') + 1).arg(problem);
        }
    }
    return found;
}

TEST(CoAwaitTemporaries, TheRuleTellsSafeFromUnsafe)
{
    struct Case { const char* name; const char* statement; bool unsafe; };
    const Case cases[] = {
        {"copy capture", " Run([text](Token t) { return Read(text, t); }, token)", true},
        {"init capture", " Run([path = *path](Token t) { return Load(path, t); }, token)", true},
        {"copy-all capture", " Run([=] { return Work(); })", true},
        {"braced record", " windows.AskAsync(Target{server, user})", true},
        {"braced after a template", " Take(std::vector<int>{1, 2})", true},
        {"reference captures", " Run([&] { return Work(); })", false},
        {"named reference and this", " Run([&text, this](Token t) { return Read(text, t); }, token)", false},
        {"no captures, braces in the body", " Run([] { return Outcome{1}; })", false},
        {"named work", " Run(work, token)", false},
        {"plain call", " window->AskPasswordAsync(server, user, reason)", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(!Problem(QString::fromUtf8(c.statement)).isEmpty(), c.unsafe) << c.name;
}

TEST(CoAwaitTemporaries, NoSourceMakesOneInsideCoAwait)
{
    QStringList found = Findings(QStringLiteral(TESSARY_SOURCE_ROOT "/src"));
    found += Findings(QStringLiteral(TESSARY_SOURCE_ROOT "/tests"));
    EXPECT_TRUE(found.isEmpty()) << "Name the work or record before co_await:\n"
                                 << found.join(u'\n').toStdString();
}

} // namespace
