/*
 * Holds the one context shared by the pickers and limits a picker's minimum and natural size to
 * the root frame.
 */
#include "sim/gui/qzpicker_context.h"

#include "gui/base/qzgui_root.h"
#include "gui/base/qzgui_state.h"
#include "gui/base/qzguiframe.h"
#include "gui/base/qzguiwindow.h"

#include <algorithm>

qzpicker_context& qzpicker_GetContext()
{
    static qzpicker_context context;
    return context;
}

void qzpicker_FitToScreen(qzguiwindow& picker, int32_t minWidth, int32_t minHeight, int32_t width, int32_t height)
{
    const auto* root = dynamic_cast<const qzguiframe*>(qzgui_Root);
    // Without a root frame there is no screen size to measure against, so the picker keeps its
    // sizes.
    if (root == nullptr)
    {
        return;
    }
    const int32_t screenWidth = root->GetWidth();
    const int32_t screenHeight = root->GetHeight();
    const int32_t strip = qzgui_MenuStripHeight();
    // Only a picker smaller than the screen in some direction gives up height. On a 1080 high
    // screen with a strip of 30, a wanted height of 1040 becomes 1020.
    if (width < screenWidth || height < screenHeight)
    {
        height = std::min(height, screenHeight - 2 * strip);
    }
    picker.SetMinSize(std::min(minWidth, screenWidth), std::min(minHeight, screenHeight));
    picker.SetNaturalSize(std::min(width, screenWidth), std::min(height, screenHeight));
}
