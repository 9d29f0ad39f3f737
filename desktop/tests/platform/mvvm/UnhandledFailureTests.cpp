#include "platform/mvvm/UnhandledFailure.h"

#include "platform/core/Exceptions.h"
#include "support/qt/WarningCapture.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Tessary::Platform;
using Tessary::Tests::WarningCapture;

namespace {

class UnhandledFailureWarning : public ::testing::Test {
protected:
    ~UnhandledFailureWarning() override
    {
        Mvvm::UnhandledFailure::SetMessageFilter({});
        Mvvm::UnhandledFailure::SetHandler({});
    }
    static void ReportSecret()
    {
        Mvvm::UnhandledFailure::Report(
            std::make_exception_ptr(Core::InvalidOperationException("Login with Password=hunter2 failed.")));
    }
    WarningCapture warnings;
};

} // namespace

TEST_F(UnhandledFailureWarning, WithoutAFilterOnlyTheKindIsWritten)
{
    ReportSecret();
    ASSERT_EQ(warnings.Lines().size(), 1);
    EXPECT_TRUE(warnings.Lines().first().contains("InvalidOperationException")) << warnings.Lines().first().toStdString();
    EXPECT_FALSE(warnings.Lines().first().contains("hunter2"));
}

TEST_F(UnhandledFailureWarning, TheFilterDecidesWhatOfTheMessageIsWritten)
{
    Mvvm::UnhandledFailure::SetMessageFilter([](const QString& message) {
        return QString(message).replace(QStringLiteral("hunter2"), QStringLiteral("***"));
    });
    ReportSecret();
    // And when the handler itself fails, both failures are written through the filter.
    Mvvm::UnhandledFailure::SetHandler([](std::exception_ptr) { throw std::runtime_error("hunter2 again"); });
    ReportSecret();
    const QStringList lines = warnings.Lines();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].endsWith("Login with Password=*** failed.")) << lines[0].toStdString();
    EXPECT_TRUE(lines[2].endsWith("*** again")) << lines[2].toStdString();
    for (const QString& line : lines)
        EXPECT_FALSE(line.contains("hunter2")) << line.toStdString();
}

TEST_F(UnhandledFailureWarning, AFilterThatFailsLeavesOnlyTheKind)
{
    Mvvm::UnhandledFailure::SetMessageFilter([](const QString&) -> QString { throw std::bad_alloc(); });
    ReportSecret();
    ASSERT_EQ(warnings.Lines().size(), 1);
    EXPECT_TRUE(warnings.Lines().first().contains("InvalidOperationException"));
    EXPECT_FALSE(warnings.Lines().first().contains("hunter2"));
}
