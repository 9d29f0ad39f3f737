#include "platform/core/Exceptions.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace Tessary::Platform::Core;

TEST(Exception, WhatIsTheSentenceAndInnerIsKept)
{
    try {
        try {
            throw IOException(QStringLiteral("The file \u00e9 could not be read."));
        } catch (...) {
            throw InvalidOperationException(QStringLiteral("Loading failed."), std::current_exception());
        }
    } catch (const Exception& outer) {
        EXPECT_STREQ(outer.what(), "Loading failed.");
        EXPECT_EQ(outer.TypeName(), QStringLiteral("Tessary.Platform.Core.InvalidOperationException"));
        ASSERT_TRUE(outer.Inner());
        try {
            std::rethrow_exception(outer.Inner());
        } catch (const IOException& inner) {
            EXPECT_EQ(inner.Message(), QStringLiteral("The file \u00e9 could not be read."));
            EXPECT_EQ(QString::fromUtf8(inner.what()), inner.Message());
        }
    }
}

TEST(Exception, ForeignFailuresAreNamedByTheirType)
{
    std::runtime_error failure("boom");
    EXPECT_EQ(TypeNameOf(failure), QStringLiteral("std::runtime_error"));
    EXPECT_EQ(MessageOf(failure), QStringLiteral("boom"));
    EXPECT_FALSE(InnerOf(failure));
    ArgumentException argument(QStringLiteral("Bad."), QStringLiteral("name"));
    EXPECT_EQ(TypeNameOf(argument), QStringLiteral("Tessary.Platform.Core.ArgumentException"));
    EXPECT_EQ(argument.ParamName(), QStringLiteral("name"));
}

namespace {

[[gnu::noinline]] IOException MakeFailureDeepInside()
{
    return IOException(QStringLiteral("Deep."));
}

} // namespace

TEST(Exception, OursCarryAStackTraceForeignOnesNone)
{
    const IOException failure = MakeFailureDeepInside();
    const QString trace = failure.StackTrace();
    const QStringList lines = trace.split(QStringLiteral("\r\n"));
    ASSERT_GE(lines.size(), 3) << trace.toStdString();
    for (const QString& line : lines)
        EXPECT_TRUE(line.startsWith(QStringLiteral("   at "))) << line.toStdString();
    // Frames name their module so an address can be looked up.
    EXPECT_TRUE(trace.contains(QStringLiteral("tessary_platform_core_tests"))) << trace.toStdString();
    EXPECT_EQ(StackTraceOf(failure), trace);
    const IOException copy = failure; // copies share the trace of where the failure was made
    EXPECT_EQ(copy.StackTrace(), trace);
    EXPECT_EQ(StackTraceOf(std::runtime_error("x")), QString());
}
