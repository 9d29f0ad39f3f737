#include "support/common/FuzzCorpus.h"

#include <gtest/gtest.h>

// Every seed and every crasher the fuzzer ever found still goes through the parsers cleanly.
TEST(FuzzCorpus, SeedsAndFormerCrashersDecodeWithoutFault)
{
    Tessary::Tests::ReplayFuzzCorpus(QStringLiteral(SQLCLIENT_FUZZ_CORPUS), 7);
}
