#include "platform/core/JsonReader.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

// The JSON reader's fuzz seeds and every crasher found so far still go through it cleanly.
TEST(JsonFuzzCorpus, SeedsAndFormerCrashersReadWithoutFault)
{
    const QDir corpus(QStringLiteral(JSON_FUZZ_CORPUS));
    const QStringList files = corpus.entryList(QDir::Files);
    ASSERT_GE(files.size(), 5);
    for (const QString& name : files) {
        QFile file(corpus.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size())), 0);
    }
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
