#include "core/qzstring.h"
#include "sim/gui/qzmodelloaderwindow.h"
#include "support/qztest_records.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(qzmodelloaderwindow, DetailsRowTextsFollowTheModelsFigures)
{
    struct textcase
    {
        const char* name;
        qzstring text;
        const char* expected;
    };

    const textcase cases[] = {
        {"glider airplane", qzmodelloaderwindow::FormatType(0x9), "Glider"},
        {"helicopter", qzmodelloaderwindow::FormatType(0x2), "Helicopter"},
        {"airplane", qzmodelloaderwindow::FormatType(0x1 | 0x100 | 0x2000), "Airplane"},
        {"floatplane airplane", qzmodelloaderwindow::FormatType(0x41), "Floatplane"},
        {"jet glider", qzmodelloaderwindow::FormatType(0x18), "Jet Glider"},
        {"scale and user bits alone", qzmodelloaderwindow::FormatType(0x220), ""},
        {"span above a metre", qzmodelloaderwindow::FormatSpan(1.2), "1.20m"},
        {"span of a metre", qzmodelloaderwindow::FormatSpan(1.0), "100cm"},
        {"short span", qzmodelloaderwindow::FormatSpan(0.6), "60cm"},
        {"heavy", qzmodelloaderwindow::FormatMass(150.0), "150kg"},
        {"medium", qzmodelloaderwindow::FormatMass(2.5), "2.5kg"},
        {"light", qzmodelloaderwindow::FormatMass(0.8), "800g"},
        {"scale 1:5", qzmodelloaderwindow::FormatScale(0.2), "1:5"},
        {"full size", qzmodelloaderwindow::FormatScale(1.0), ""},
        {"nearly full size", qzmodelloaderwindow::FormatScale(0.9995), ""},
        {"time", qzmodelloaderwindow::FormatTime(3725.0), "01:02"},
        {"user model", qzmodelloaderwindow::FormatName(qzstring::ConstructFromChars(~0ull, "Trainer"), 0x201),
         "Trainer (user)"},
        {"stock model", qzmodelloaderwindow::FormatName(qzstring::ConstructFromChars(~0ull, "Trainer"), 0x1),
         "Trainer"},
    };
    for (const textcase& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(qztest_Narrow(c.text), c.expected);
    }
}

TEST(qzmodelloaderwindow, ScalingLabelsGrowTheSpanAndTheMassWithTheCubeOfTheSize)
{
    struct labelcase
    {
        qzstring text;
        const char* expected;
    };

    const labelcase cases[] = {
        {qzmodelloaderwindow::FormatSizeLabel(0.8, 1.5), "Size 1.20 m"},
        {qzmodelloaderwindow::FormatSizeLabel(0.6, 1.0), "Size 60 cm"},
        {qzmodelloaderwindow::FormatSizeLabel(1.0, 1.0), "Size 1.00 m"},
        {qzmodelloaderwindow::FormatMassLabel(0.5, 2.0, 1.0), "Mass 4.0 kg"},
        {qzmodelloaderwindow::FormatMassLabel(20.0, 2.0, 1.0), "Mass 160 kg"},
        {qzmodelloaderwindow::FormatMassLabel(0.5, 1.0, 0.5), "Mass 250 g"},
    };
    for (const labelcase& c : cases)
    {
        EXPECT_EQ(qztest_Narrow(c.text), c.expected);
    }
}

TEST(qzmodelloaderwindow, HelicoptersScaleFrom75To150PercentOthersFrom50To200)
{
    double minimum = 0.0;
    double maximum = 0.0;
    qzmodelloaderwindow::GetScalingRange(0x2, minimum, maximum);
    EXPECT_EQ(minimum, 0.75);
    EXPECT_EQ(maximum, 1.5);
    qzmodelloaderwindow::GetScalingRange(0x9, minimum, maximum);
    EXPECT_EQ(minimum, 0.5);
    EXPECT_EQ(maximum, 2.0);
}

TEST(qzmodelloaderwindow, FitsLargeScreensWithABorderAndSmallOnesWhole)
{
    const int32_t cases[][4] = {{1920, 1200, 1840, 1150}, {1280, 1024, 1280, 1024}, {2560, 1024, 2560, 1024}};
    for (const auto& c : cases)
    {
        int32_t width = 0;
        int32_t height = 0;
        qzmodelloaderwindow::FitSize(c[0], c[1], width, height);
        EXPECT_EQ(width, c[2]);
        EXPECT_EQ(height, c[3]);
    }
}

TEST(qzmodelloaderwindow, SmallPreviewsSkipTheSelectedTextureAndStopAtTheLimit)
{
    // Forty schemes: every third shares the placeholder that is also the selected one.
    std::vector<int> storage(40);
    std::vector<const qztexture*> previews(40);
    const auto* placeholder = reinterpret_cast<const qztexture*>(&storage[0]);
    for (size_t i = 0; i < previews.size(); ++i)
    {
        previews[i] = i % 3 == 0 ? placeholder : reinterpret_cast<const qztexture*>(&storage[i]);
    }
    int32_t chosen[40] = {};
    const int32_t used = qzmodelloaderwindow::ChooseSmallPreviews(previews.data(), 40, placeholder, 32, chosen);
    EXPECT_EQ(used, 26); // the 26 of their own, fewer than the 32 pictures
    for (int32_t i = 0; i < used; ++i)
    {
        EXPECT_NE(previews[size_t(chosen[i])], placeholder);
        EXPECT_TRUE(i == 0 || chosen[i] > chosen[i - 1]);
    }
    EXPECT_EQ(qzmodelloaderwindow::ChooseSmallPreviews(previews.data(), 40, nullptr, 32, chosen), 32);
    EXPECT_EQ(qzmodelloaderwindow::ChooseSmallPreviews(previews.data() + 1, 39, nullptr, 31, chosen), 31);
}
