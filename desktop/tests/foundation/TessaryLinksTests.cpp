#include "foundation/TessaryLinks.h"

#include <gtest/gtest.h>

using Tessary::Core::TessaryLinks;

namespace {
const QString Bare = QStringLiteral("mailto:") + TessaryLinks::SupportAddress.toString();
}

TEST(TessaryLinks, NoSubjectTextGivesTheBareLink)
{
    EXPECT_EQ(TessaryLinks::SupportMail(), Bare);
    EXPECT_EQ(TessaryLinks::SupportMail(QString()), Bare);
    EXPECT_EQ(TessaryLinks::SupportMail(QStringLiteral("")), Bare);
    EXPECT_EQ(TessaryLinks::SupportMail(QStringLiteral("  \t\r\n ")), Bare);
}

TEST(TessaryLinks, SubjectIsTrimmedAndPercentEncodedAsUtf8)
{
    struct Case {
        const char* name;
        QString subject;
        QString encoded;
    };
    const Case cases[] = {
        {"unreserved characters stay", QStringLiteral("Az09-._~"), QStringLiteral("Az09-._~")},
        {"trimmed, inner spaces and ampersand", QStringLiteral("  Crash report & more  "),
         QStringLiteral("Crash%20report%20%26%20more")},
        {"reserved and delimiter characters", QStringLiteral("a?b=c/d#e+f%g:h@i!"),
         QStringLiteral("a%3Fb%3Dc%2Fd%23e%2Bf%25g%3Ah%40i%21")},
        {"two-byte letter", QStringLiteral("Zürich"), QStringLiteral("Z%C3%BCrich")},
        {"three-byte letter", QString::fromUtf8("\xE2\x82\xAC 5"), QStringLiteral("%E2%82%AC%205")},
        {"letter beyond the basic plane", QString::fromUtf8("\xF0\x9F\x98\x80"), QStringLiteral("%F0%9F%98%80")},
        {"inner line break", QStringLiteral("a\nb"), QStringLiteral("a%0Ab")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TessaryLinks::SupportMail(c.subject), Bare + QStringLiteral("?subject=") + c.encoded);
    }
}
