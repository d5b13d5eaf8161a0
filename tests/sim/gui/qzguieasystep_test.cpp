/*
 * Checks that on several wizard steps the instruction, the picture and the channel box stack
 * without covering one another. For each pair of layout and step, Show brings the step up, Current
 * hands it back, and Inside and Overlap compare the absolute rectangles of its items.
 */
#include "gui/base/qzguitext.h"
#include "gui/widgets/qzguiframebox.h"
#include "gui/widgets/qzguipicture.h"
#include "input/qzcontroller_rc.h"
#include "sim/gui/qzguieasystep.h"
#include "support/qztest_easywizardlayout.h"

#include <gtest/gtest.h>

namespace
{
class qzguieasystep_layout : public qztest_easywizardlayout
{
};
} // namespace

TEST_F(qzguieasystep_layout, InstructionPictureAndChannelBoxStackWithoutCoveringEachOther)
{
    struct Case
    {
        int32_t layout;
        int32_t step;
    };

    for (const Case& c :
         {Case{qzcontroller_rc::kLayoutRc, 1}, Case{qzcontroller_rc::kLayoutRc, 2}, Case{qzcontroller_rc::kLayoutRc, 3},
          Case{qzcontroller_rc::kLayoutRc, 4}, Case{qzcontroller_rc::kLayoutJoystick, 1},
          Case{qzcontroller_rc::kLayoutJoystick, 2}, Case{qzcontroller_rc::kLayoutJoystick, 4}})
    {
        SCOPED_TRACE(testing::Message() << "layout " << c.layout << " step " << c.step);
        Show(c.layout, c.step);
        qzguieasystep* step = Current();
        // The assertions leave the whole test, not just this pass, because the lines below
        // dereference the step; the trace then names the case that stopped it.
        ASSERT_NE(step, nullptr);
        ASSERT_EQ(step->GetIndex(), c.step);
        const qzguiitem& side = *step->GetRightSide();
        const qzguiitem& text = *step->GetInstruction();
        // The box is reached as the parent of the text, so the overlap checks cover the whole box
        // and not just its words.
        const qzguiitem& instruction = *text.GetParentItem();
        const qzguiitem& picture = *step->GetPicture();
        const qzguiitem& channels = *step->GetChannelBox();
        ASSERT_TRUE(picture.IsShown());
        ASSERT_TRUE(channels.IsShown());
        EXPECT_TRUE(Inside(text, instruction)) << text.GetAbsoluteRect() << " in " << instruction.GetAbsoluteRect();
        EXPECT_FALSE(Overlap(instruction, picture))
            << instruction.GetAbsoluteRect() << " / " << picture.GetAbsoluteRect();
        EXPECT_FALSE(Overlap(picture, channels)) << picture.GetAbsoluteRect() << " / " << channels.GetAbsoluteRect();
        EXPECT_FALSE(Overlap(instruction, channels));
        EXPECT_TRUE(Inside(picture, side)) << picture.GetAbsoluteRect() << " in " << side.GetAbsoluteRect();
        EXPECT_EQ(picture.GetWidth(), 320);
        EXPECT_EQ(picture.GetHeight(), 320);
        // Top to bottom: instruction, picture, channel box.
        EXPECT_GT(instruction.GetAbsoluteRect().y, picture.GetAbsoluteRect().y);
        // In these coordinates y grows upward, so the item nearest the top has the largest y.
        EXPECT_GT(picture.GetAbsoluteRect().y, channels.GetAbsoluteRect().y);
    }
}
