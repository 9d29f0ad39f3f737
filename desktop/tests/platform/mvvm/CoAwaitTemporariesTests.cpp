// g++ 12 destroys a closure or braced aggregate twice when it is made as a temporary inside a
// co_await expression (co_await Background::Run([text] { ... }) frees `text` twice). The
// compiler accepts it and most runs survive it, so the sources are read for the pattern instead:
// name the work first (auto work = [...]{...}; co_await Background::Run(work, token);).
//
// A coroutine lambda reaches its captures through its closure object, not through its frame. Called
// as a temporary, the closure dies at the end of the statement while the coroutine may still be
// suspended, and the resumption writes through a dead object; only optimised builds show it. So a
// coroutine lambda with captures is named first and the task made from the name, or its captures
// become parameters.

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

// The start of any lambda: its captures, parameters, specifiers and return type, up to its opening brace.
const QRegularExpression& LambdaStart()
{
    static const QRegularExpression start(QStringLiteral(
        R"(\[([^\[\]]*)\]\s*(\((?:[^()]|\([^()]*\))*\))?\s*(?:(?:mutable|constexpr|noexcept)\s*)*(->[^{};]*)?\{)"));
    return start;
}

// Whether a lambda body is itself a coroutine: a co_ keyword outside the lambdas nested in it.
bool IsCoroutineBody(const QString& body)
{
    static const QRegularExpression keyword(QStringLiteral(R"(\bco_(await|return|yield)\b)"));
    QString own;
    qsizetype at = 0;
    for (auto it = LambdaStart().globalMatch(body); it.hasNext();) {
        const auto m = it.next();
        if (m.capturedStart() < at)
            continue;
        own += body.mid(at, m.capturedStart() - at);
        at = SkipBalanced(body, m.capturedEnd() - 1);
    }
    own += body.mid(at);
    return keyword.match(own).hasMatch();
}

// The lines of every coroutine lambda with captures that is called where it is made.
QList<int> CalledTemporaries(const QString& text)
{
    QList<int> lines;
    for (auto it = LambdaStart().globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(1).trimmed().isEmpty())
            continue;
        const qsizetype open = m.capturedEnd() - 1;
        const qsizetype end = SkipBalanced(text, open);
        if (!IsCoroutineBody(text.mid(open + 1, end - open - 2)))
            continue;
        qsizetype next = end;
        while (next < text.size() && text[next].isSpace())
            ++next;
        if (next < text.size() && text[next] == u'(')
            lines << int(text.left(m.capturedStart()).count(u'\n') + 1);
    }
    return lines;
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
        for (const int line : CalledTemporaries(text))
            found << QStringLiteral("%1:%2: a coroutine lambda with captures called as a temporary").arg(path).arg(line);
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

TEST(CoAwaitTemporaries, TheRuleTellsCalledCoroutineClosuresFromSafeOnes)
{
    struct Case { const char* name; const char* source; QList<int> lines; };
    const Case cases[] = {
        {"reference captures called at once",
         "auto run = [&](QCoro::Task<int> t) -> QCoro::Task<> {\n    got = co_await std::move(t);\n    done = true;\n}(std::move(call));",
         {1}},
        {"this, inside Ui::Fire", "Ui::Fire([this]() -> QCoro::Task<> { co_await LoadAsync(); }());", {1}},
        {"inside co_await", "co_await [&] () -> QCoro::Task<> { co_await Step(); } ();", {1}},
        {"copies, inside QCoro::waitFor", "QCoro::waitFor([=]() -> QCoro::Task<int> { co_return co_await Read(); }());", {1}},
        {"init capture", "[text = std::move(text)]() -> QCoro::Task<> { co_await SaveAsync(text); }();", {1}},
        {"mutable, called on the next lines", "x;\n[&done]() mutable -> QCoro::Task<> {\n    co_await Step();\n    done = true;\n}\n(\n);", {2}},
        {"inside a plain lambda called at once", "[&] {\n    return [&]() -> QCoro::Task<> { co_await Step(); }();\n}();", {2}},
        {"named closure", "auto body = [&]() -> QCoro::Task<> { co_await Step(); done = true; };\nauto task = body();", {}},
        {"no captures, parameters instead",
         "[](QCoro::Task<int> t, bool& done) -> QCoro::Task<> { co_await std::move(t); done = true; }(std::move(call), done);",
         {}},
        {"plain lambda called at once", "const bool ok = [&] { return Check(); }();", {}},
        {"a plain lambda holding a named coroutine",
         "[&] {\n    auto body = [&]() -> QCoro::Task<> { co_await Step(); };\n    Await(body());\n}();",
         {}},
        {"returns a task without being a coroutine",
         "[self](QString name) -> QCoro::Task<> { return self->ChooseAsync(name); }(u\"a\"_qs);", {}},
        {"kept by its owner", "Command(std::function<QCoro::Task<>()>([this]() -> QCoro::Task<> { co_return; }));", {}},
        {"a braced array", "int sizes[3] {1, 2, 3};", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CalledTemporaries(QString::fromUtf8(c.source)), c.lines) << c.name;
}

TEST(CoAwaitTemporaries, NoSourceMakesOneInsideCoAwaitOrCallsACoroutineClosureAsATemporary)
{
    QStringList found = Findings(QStringLiteral(TESSARY_SOURCE_ROOT "/src"));
    found += Findings(QStringLiteral(TESSARY_SOURCE_ROOT "/tests"));
    found += Findings(QStringLiteral(TESSARY_SOURCE_ROOT "/bench"));
    EXPECT_TRUE(found.isEmpty()) << "Name the work, record or coroutine lambda first:\n"
                                 << found.join(u'\n').toStdString();
}

} // namespace
