#include "platform/core/InvariantNumber.h"

#include <QLocale>
#include <gtest/gtest.h>
#include <limits>

using Tessary::Platform::Core::InvariantNumber::WithThousands;

TEST(InvariantNumber, GroupsDigitsByThreeWithCommas)
{
    // A locale with other separators must not leak in.
    QLocale::setDefault(QLocale(QLocale::German));
    const struct { qint64 value; const char* text; } cases[] = {
        {0, "0"},
        {999, "999"},
        {1000, "1,000"},
        {1204, "1,204"},
        {1234567, "1,234,567"},
        {-1000, "-1,000"},
        {-12, "-12"},
        {std::numeric_limits<qint64>::max(), "9,223,372,036,854,775,807"},
        {std::numeric_limits<qint64>::min(), "-9,223,372,036,854,775,808"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WithThousands(c.value), QString::fromLatin1(c.text)) << c.value;
    QLocale::setDefault(QLocale::c());
}
