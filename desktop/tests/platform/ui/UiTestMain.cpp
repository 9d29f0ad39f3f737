#include "platform/ui/GuardedApplication.h"

#include <gtest/gtest.h>

// The suite runs under the program's own application object, so its safety net is tested too.
int main(int argc, char** argv)
{
    // Test discovery runs the suite without the test environment; stay headless there too.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    Tessary::Platform::Ui::GuardedApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
