#include "sql-access/ISqlService.h"
#include "sql-access/SqlTarget.h"

#include <gtest/gtest.h>

using Tessary::Sql::SqlSignIn;
using Tessary::Sql::SqlTarget;

TEST(SqlTarget, EqualityIsOrdinalAndUntrimmed)
{
    const SqlTarget a{QStringLiteral("srv"), QStringLiteral("Sales"), SqlSignIn::SqlLogin, true, QStringLiteral("sa")};
    SqlTarget b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    b.Database = QStringLiteral("sales");
    EXPECT_NE(a, b);
    b = a;
    b.Server = QStringLiteral(" srv");
    EXPECT_NE(a, b);
    b = a;
    b.UserName.reset();
    EXPECT_NE(a, b);
    b = a;
    b.TrustServerCertificate = false;
    EXPECT_NE(a, b);
}

TEST(SqlTarget, TextForm)
{
    const SqlTarget target{QStringLiteral("srv,1433"), QStringLiteral("Sales"), SqlSignIn::SqlLogin, true, QStringLiteral("sa")};
    EXPECT_EQ(target.ToString(),
              QStringLiteral("SqlTarget { Server = srv,1433, Database = Sales, SignIn = SqlLogin, "
                             "TrustServerCertificate = True, UserName = sa }"));
    const SqlTarget entra{QStringLiteral("s"), QStringLiteral("d"), SqlSignIn::Entra, false, std::nullopt};
    EXPECT_EQ(entra.ToString(),
              QStringLiteral("SqlTarget { Server = s, Database = d, SignIn = Entra, TrustServerCertificate = False, UserName =  }"));
    EXPECT_EQ(int(SqlSignIn::Entra), 0);
    EXPECT_EQ(int(SqlSignIn::Windows), 1);
    EXPECT_EQ(int(SqlSignIn::SqlLogin), 2);
}
