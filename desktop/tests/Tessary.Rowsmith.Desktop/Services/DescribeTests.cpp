#include "Tessary.Rowsmith.Desktop/Services/RowsmithServices.h"

#include <gtest/gtest.h>

namespace {

using Tessary::Rowsmith::Desktop::Services::RowsmithServices;
using Tessary::Sql::SqlSignIn;
using Tessary::Sql::SqlTarget;

struct DescribeCase {
    const char* name;
    SqlTarget target;
    const char* expected;
};

class DescribeTest : public testing::TestWithParam<DescribeCase> {};

TEST_P(DescribeTest, ShowsServerSignInAndTrust)
{
    EXPECT_EQ(RowsmithServices::Describe(GetParam().target), QString::fromUtf8(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Targets, DescribeTest,
    testing::Values(
        DescribeCase{"EntraAlone", {"sql1.example", "Sales", SqlSignIn::Entra, false, std::nullopt}, "sql1.example"},
        // A user name left over from an earlier choice does not show for Entra.
        DescribeCase{"EntraIgnoresUser", {"sql1", "Sales", SqlSignIn::Entra, false, u"ann"_qs}, "sql1"},
        DescribeCase{"EntraTrusted", {"sql1", "Sales", SqlSignIn::Entra, true, std::nullopt}, "sql1, trusts its certificate"},
        DescribeCase{"WindowsTrusted", {"sql1", "Sales", SqlSignIn::Windows, true, std::nullopt},
                     "sql1, Windows sign-in, trusts its certificate"},
        DescribeCase{"SqlLogin", {"sql1", "Sales", SqlSignIn::SqlLogin, false, u"ann"_qs}, "sql1, SQL login ann"},
        DescribeCase{"SqlLoginTrusted", {" sql1 ", "Sales", SqlSignIn::SqlLogin, true, u"ann"_qs},
                     " sql1 , SQL login ann, trusts its certificate"}),
    [](const testing::TestParamInfo<DescribeCase>& info) { return info.param.name; });

} // namespace
