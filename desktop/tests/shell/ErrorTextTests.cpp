#include "shell/Errors/ErrorText.h"

#include "ShellFixture.h"
#include "platform/core/Exceptions.h"
#include "shell/Errors/RequestFailedException.h"

#include <QDir>

using namespace Tessary;
using Desktop::Errors::ErrorText;
using Desktop::Errors::RequestFailedException;

class ErrorTextTest : public Tests::ShellFixture {};

TEST_F(ErrorTextTest, ShortTextsOfOrdinaryAndAzureFailures)
{
    struct Case {
        const char* name;
        std::exception_ptr failure;
        QString expected;
    };
    const QString blocked =
        QStringLiteral("Forbidden\r\nCode: ForbiddenByFirewall\r\nClient address:   203.0.113.7  \r\nMore");
    const Case cases[] = {
        {"ordinary failure unchanged", std::make_exception_ptr(Platform::Core::IOException("Line one.\nLine two.")),
         "Line one.\nLine two."},
        {"azure first line without CR", std::make_exception_ptr(RequestFailedException("First.\r\nSecond.")),
         "First."},
        {"azure leading line feed", std::make_exception_ptr(RequestFailedException("\nSecond.")), ""},
        {"firewall with address", std::make_exception_ptr(RequestFailedException(blocked)),
         "The vault's firewall blocks your address 203.0.113.7. Add it under the vault's Networking, or use an "
         "allowed network."},
        {"firewall address line in lower case",
         std::make_exception_ptr(RequestFailedException("ForbiddenByFirewall\nclient address: 203.0.113.7")),
         "The vault's firewall blocks your network. Add your address under the vault's Networking, or use an "
         "allowed network."},
        {"firewall word is case-sensitive",
         std::make_exception_ptr(RequestFailedException("forbiddenbyfirewall\nClient address: 1.2.3.4")),
         "forbiddenbyfirewall"},
        {"standard library failure", std::make_exception_ptr(std::runtime_error("plain")), "plain"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ErrorText::Short(c.failure), c.expected) << c.name;
}

TEST_F(ErrorTextTest, WritesTheFailureToTheLogUnderScreen)
{
    const auto log = Core::Diagnostics::DiagnosticLog::TurnOn(LogsFolder());
    ASSERT_TRUE(log.has_value());
    ErrorText::Short(Platform::Core::InvalidOperationException(QStringLiteral("A SQL login needs a user name.")));
    const QString text = ReadText(*log);
    EXPECT_TRUE(text.contains(QStringLiteral("[Screen] What the screen shows failed: ")));
    EXPECT_TRUE(text.contains(QStringLiteral("A SQL login needs a user name.")));
}
