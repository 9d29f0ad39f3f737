#include "support/common/FuzzCorpus.h"

#include <gtest/gtest.h>

// The project-file reader's fuzz seeds and every crasher found so far still go through it cleanly.
TEST(ProjectFuzzCorpus, SeedsAndFormerCrashersReadWithoutFault)
{
    Tessary::Tests::ReplayFuzzCorpus(QStringLiteral(PROJECT_FUZZ_CORPUS), 5);
}
