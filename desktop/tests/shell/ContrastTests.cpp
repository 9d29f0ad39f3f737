// Unticked boxes, radio dots and focus rings must be seen in both themes: what the application's
// style draws is measured against the window and base colours it is drawn on (3:1 at least).
#include "shell/Themes/ThemePalettes.h"
#include "shell/Themes/ThemeSwitcher.h"

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QPainter>
#include <QRadioButton>
#include <QStyleOption>
#include <gtest/gtest.h>

#include <cmath>

using namespace Tessary::Desktop;
using Themes::ThemeSwitcher;
using Themes::ThemeVariant;

namespace {

// Relative luminance as WCAG defines it, from 0 for black to 1 for white. Green weighs most
// because the eye is most sensitive to it.
double Luminance(const QColor& colour)
{
    // Undoes the sRGB curve before weighting: a channel of 0.5 becomes about 0.214. Very dark
    // values lie on the curve's straight part and are only divided.
    const auto linear = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
}

// Runs from 1 for equal colours to 21 for black and white, (1 + 0.05) / (0 + 0.05). The lighter
// one goes on top, so the order of the arguments does not matter.
double Contrast(const QColor& a, const QColor& b)
{
    const double x = Luminance(a), y = Luminance(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

// The strongest contrast any drawn pixel in rect has against the background it was drawn on.
double Strongest(const QImage& image, const QRect& rect, const QColor& background)
{
    // 1.0 is a colour against itself, so an element that draws nothing fails the limit of 3.
    double best = 1.0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            best = std::max(best, Contrast(image.pixelColor(x, y), background));
    return best;
}

QImage Canvas(const QColor& background)
{
    // Large enough for the rectangles used with it, since pixelColor has no valid answer outside
    // the image.
    QImage image(60, 40, QImage::Format_ARGB32);
    image.fill(background);
    return image;
}

// Draws one primitive of the application's style on a canvas of the given colour.
double Drawn(QStyle::PrimitiveElement element, QStyle::State state, QPalette::ColorRole on)
{
    const QPalette palette = QApplication::palette();
    QImage image = Canvas(palette.color(on));
    QStyleOption option;
    option.palette = palette;
    option.rect = QRect(10, 10, 30, 20);
    // The two indicators are measured in a small square; other elements keep the wider frame.
    if (element == QStyle::PE_IndicatorCheckBox || element == QStyle::PE_IndicatorRadioButton)
        option.rect = QRect(10, 10, 16, 16);
    option.state = state;
    {
        // The inner block ends the painter before the image is read.
        QPainter painter(&image);
        QApplication::style()->drawPrimitive(element, &option, &painter);
    }
    return Strongest(image, option.rect, palette.color(on));
}

// Runs each test once per theme. Palettes are read inside the tests, after SetUp has applied the
// theme.
class ContrastTest : public ::testing::TestWithParam<ThemeVariant> {
protected:
    void SetUp() override { ThemeSwitcher::Apply(qApp, GetParam()); }
    // The application is shared with the tests that follow, so the theme goes back to light.
    void TearDown() override { ThemeSwitcher::Apply(qApp, ThemeVariant::Light); }
};

TEST_P(ContrastTest, AnUntickedBoxAndRadioDotStandOutOnTheWindow)
{
    for (QAbstractButton* button : std::initializer_list<QAbstractButton*>{new QCheckBox(QStringLiteral("Box")),
                                                                         new QRadioButton(QStringLiteral("Dot"))}) {
        std::unique_ptr<QAbstractButton> owned(button);
        button->resize(button->sizeHint());
        // The button is never shown, so the style has to be asked to prepare it.
        button->ensurePolished();
        const QColor window = QApplication::palette().color(QPalette::Window);
        // Scaling is only a way to get the right size; the fill after it makes the background even
        // again.
        QImage image = Canvas(window).scaled(button->size());
        image.fill(window);
        button->render(&image);
        QStyleOptionButton option;
        option.initFrom(button);
        // Only the indicator's own rectangle is measured. The label's text stands out by itself
        // and would otherwise hide a faint box.
        const QRect indicator = button->style()->subElementRect(
            qobject_cast<QCheckBox*>(button) ? QStyle::SE_CheckBoxIndicator : QStyle::SE_RadioButtonIndicator, &option, button);
        EXPECT_GE(Strongest(image, indicator, window), 3.0) << button->text().toStdString();
    }
}

TEST_P(ContrastTest, AnUntickedBoxAndRadioDotStandOutOnListsAndTheWindow)
{
    for (auto on : {QPalette::Window, QPalette::Base}) {
        EXPECT_GE(Drawn(QStyle::PE_IndicatorCheckBox, QStyle::State_Enabled | QStyle::State_Off, on), 3.0) << on;
        EXPECT_GE(Drawn(QStyle::PE_IndicatorRadioButton, QStyle::State_Enabled | QStyle::State_Off, on), 3.0) << on;
    }
}

TEST_P(ContrastTest, FocusRingsStandOut)
{
    // Styles may draw the ring only when focus came by the keyboard, so that state is set too.
    const QStyle::State focused = QStyle::State_Enabled | QStyle::State_HasFocus | QStyle::State_KeyboardFocusChange;
    for (auto on : {QPalette::Window, QPalette::Base})
        EXPECT_GE(Drawn(QStyle::PE_FrameFocusRect, focused, on), 3.0) << on;
    // A focused button's ring, measured apart from the button itself.
    const QPalette palette = QApplication::palette();
    // Draws the same button for any state, so two images differ only by what the state adds.
    const auto button = [&](QStyle::State state) {
        QImage image = Canvas(palette.color(QPalette::Window));
        QStyleOptionButton option;
        option.palette = palette;
        option.rect = QRect(5, 5, 50, 30);
        option.state = state;
        QPainter painter(&image);
        QApplication::style()->drawPrimitive(QStyle::PE_PanelButtonCommand, &option, &painter);
        return image;
    };
    const QImage plain = button(QStyle::State_Enabled | QStyle::State_Raised);
    const QImage ring = button(focused | QStyle::State_Raised);
    // If focus changes no pixel, this stays at 1.0 and the test fails.
    double best = 1.0;
    for (int y = 0; y < ring.height(); ++y)
        for (int x = 0; x < ring.width(); ++x)
            if (ring.pixel(x, y) != plain.pixel(x, y))
                best = std::max(best, Contrast(ring.pixelColor(x, y), plain.pixelColor(x, y)));
    // Each changed pixel was compared with the same place on the plain button, so the button's own
    // edges and fill do not count.
    EXPECT_GE(best, 3.0) << "the ring against the button under it";
}

// The names replace the index in the test's name, so a failure says which theme it was.
INSTANTIATE_TEST_SUITE_P(Themes, ContrastTest, ::testing::Values(ThemeVariant::Light, ThemeVariant::Dark),
                         [](const auto& info) { return info.param == ThemeVariant::Dark ? "Dark" : "Light"; });

} // namespace
