#include "platform/ui/PathGeometry.h"

#include <gtest/gtest.h>

using namespace Tessary::Platform::Ui;

namespace {

void ExpectRect(const QRectF& got, const QRectF& want)
{
    EXPECT_NEAR(got.left(), want.left(), 0.05);
    EXPECT_NEAR(got.top(), want.top(), 0.05);
    EXPECT_NEAR(got.right(), want.right(), 0.05);
    EXPECT_NEAR(got.bottom(), want.bottom(), 0.05);
}

} // namespace

TEST(PathGeometry, LinesAndHorizontalVerticalRunsAndTheDefaultEvenOddRule)
{
    const QPainterPath path = PathGeometry::Parse(u"M3,5 H21 V19 H3 Z M5,7 V17 H14 V7 Z");
    EXPECT_EQ(path.fillRule(), Qt::OddEvenFill);
    ExpectRect(path.boundingRect(), QRectF(QPointF(3, 5), QPointF(21, 19)));
    EXPECT_TRUE(path.contains(QPointF(18, 12))) << "inside the frame";
    EXPECT_FALSE(path.contains(QPointF(10, 12))) << "the inner panel is a hole under even-odd";
}

TEST(PathGeometry, TwoHalfArcsMakeACircleAndF1SelectsNonZero)
{
    const QPainterPath circle = PathGeometry::Parse(u"M7.5,7 A4.5,4.5 0 1 0 16.5,7 A4.5,4.5 0 1 0 7.5,7 Z");
    ExpectRect(circle.controlPointRect().intersected(circle.boundingRect()), QRectF(QPointF(7.5, 2.5), QPointF(16.5, 11.5)));
    EXPECT_TRUE(circle.contains(QPointF(12, 7)));
    EXPECT_FALSE(circle.contains(QPointF(8, 3)));

    const QPainterPath sliders = PathGeometry::Parse(u"F1 M3,6 H21 V8 H3 Z M8,4.5 A2.5,2.5 0 1 1 8,9.5 A2.5,2.5 0 1 1 8,4.5 Z");
    EXPECT_EQ(sliders.fillRule(), Qt::WindingFill);
    EXPECT_TRUE(sliders.contains(QPointF(8, 7))) << "the knob over the bar stays filled under non-zero";
}

TEST(PathGeometry, CubicCurvesRelativeCommandsAndMalformedTails)
{
    const QPainterPath curve = PathGeometry::Parse(u"M3,21 C3,16.5 7,14 12,14 C17,14 21,16.5 21,21 Z");
    ExpectRect(curve.boundingRect(), QRectF(QPointF(3, 14), QPointF(21, 21)));
    const QPainterPath relative = PathGeometry::Parse(u"m2,2 l4,0 v4 h-4 z");
    ExpectRect(relative.boundingRect(), QRectF(QPointF(2, 2), QPointF(6, 6)));
    const QPainterPath broken = PathGeometry::Parse(u"M1,1 L5,1 L5,x L9,9");
    ExpectRect(broken.boundingRect(), QRectF(QPointF(1, 1), QPointF(5, 1)));
    EXPECT_TRUE(PathGeometry::Parse(u"").isEmpty());
}
