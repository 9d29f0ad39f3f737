#include "platform/mvvm/RelayCommand.h"

#include "FailureSink.h"
#include "platform/core/Exceptions.h"

#include <gtest/gtest.h>

using namespace Tessary::Platform;

TEST(RelayCommand, ExecutesOnlyWhenItCanWithTheParameter)
{
    QVariantList runs;
    Mvvm::RelayCommand command([&](const QVariant& p) { runs << p; },
                               [](const QVariant& p) { return p.toInt() > 0; });
    command.Execute(0);
    command.Execute(3);
    EXPECT_EQ(runs, (QVariantList{3}));
    EXPECT_FALSE(command.CanExecute(-1));
}

TEST(RelayCommand, FailureOfTheBodyReachesTheUnhandledRoadAndDoesNotEscape)
{
    Tessary::Tests::FailureSink sink;
    Mvvm::RelayCommand command([] { throw Core::InvalidOperationException(QStringLiteral("Broken.")); });
    EXPECT_NO_THROW(command.Execute());
    EXPECT_EQ(sink.messages, QStringList{"Broken."});
}
