#include "platform/core/JsonReader.h"

#include "support/common/FuzzCorpus.h"

#include <gtest/gtest.h>

// The JSON reader's fuzz seeds and every crasher found so far still go through it cleanly.
TEST(JsonFuzzCorpus, SeedsAndFormerCrashersReadWithoutFault)
{
    Tessary::Tests::ReplayFuzzCorpus(QStringLiteral(JSON_FUZZ_CORPUS), 5);
}

// A byte-order mark that starts a string or a member name is its first character, not a marker.
TEST(JsonFuzzFindings, AByteOrderMarkStartingAStringOrNameIsKept)
{
    using Tessary::Platform::Core::JsonReader;
    const QString bom(QChar(0xFEFF));
    const auto document = JsonReader::Parse("{\"\xEF\xBB\xBFname\": \"\xEF\xBB\xBFvalue\", \"e\": \"\\uFEFF\"}");
    ASSERT_TRUE(document.Member(bom + QStringLiteral("name")));
    EXPECT_EQ(document.Member(bom + QStringLiteral("name"))->AsString(), bom + QStringLiteral("value"));
    EXPECT_EQ(document.MemberOr(QStringLiteral("e")).AsString(), bom);
}
