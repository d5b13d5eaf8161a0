#include "gui/base/qzguitext.h"
#include "gui/widgets/qzguikeyicon.h"

#include <gtest/gtest.h>

TEST(qzguikeyicon, IsAKeyCapAroundOneEmptyBlackTextInTheSmallFont)
{
    qzguikeyicon icon;
    qzguitext* text = icon.GetKeyText();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(icon.FindTextItem(), text);
    EXPECT_EQ(text->GetParent(), &icon);
    EXPECT_EQ(text->GetPlacementCode(), 12);
    EXPECT_EQ(text->GetText().GetLength(), 0u);
    EXPECT_EQ(text->GetFontIndex(), qzguitext::FontForSize(14));
    EXPECT_FLOAT_EQ(text->GetColour().x, 0.0f);
    EXPECT_FLOAT_EQ(text->GetColour().w, 1.0f);

    // The "key" skin's margins; the icon takes its size from its owner and clips to its parent's area.
    EXPECT_EQ(icon.GetSkinPadding(), (qzguimargin{3, 5, 0, 0}));
    EXPECT_EQ(icon.GetBaseMargin(), qzguimargin(3));
    EXPECT_EQ(icon.GetAlphaThreshold(), 200);
    EXPECT_EQ(icon.GetSizing(0), 0);
    EXPECT_EQ(icon.GetSizing(1), 0);
    EXPECT_EQ(icon.GetClipMode(), 2);
}
