#pragma once
#include "core/memory/qzlist.h"
#include "gui/base/qzgui_state.h"
#include "gui/base/qzguiarea.h"
#include "gui/base/qzguiframe.h"
#include "menu/qzpaint.h"
#include "renderer/qzrenderer.h"
#include "renderer/qzrenderer_fbo.h"
#include "renderer/qzrenderer_framebuffer.h"
#include "renderer/qzrenderer_records.h"
#include "sim/gui/qzguiviewwindow_dial.h"
#include "support/qztest_gui.h"

#include <gtest/gtest.h>

#include <cstdint>

// A dial window opened as a free child of the test GUI root, its content area sized contentWidth × contentHeight,
// drawn alone into a new square target of side pixels cleared to black and read back (RGBA, bottom row first).
// area is the content area's place. False, with a failure, when the target cannot be made, drawn or read.
// Render thread with renderer current; tests only.
inline bool qztest_DrawDialPicture(qzrenderer& renderer, qzpaint& paint, qzguiviewwindow_dial& window, int32_t side,
                                   int32_t contentWidth, int32_t contentHeight, qzguiarea& area,
                                   qzlist<uint8_t>& pixels)
{
    qzrenderer_framebuffer target;
    if (!target.Create(nullptr, "dial_target", side, side, 1, 0, 2, 0, true, true, false, false))
    {
        ADD_FAILURE() << "no dial target";
        return false;
    }
    const qzrenderer_rect savedViewport = qzgui_Viewport;
    qzgui_Viewport = target.viewport;
    qztest_gui::Root().AddFreeChild(&window, 1, {});
    window.Open();
    qzguiframe* content = window.GetContentArea();
    content->SetMinSize(0, 0);
    content->SetSize(contentWidth, contentHeight);
    content->UpdateAbsoluteRect();
    area = content->GetAbsoluteRect();

    qzrenderer_state* ctx = renderer.gl_CommandBufferBegin(nullptr, nullptr, true);
    paint.UploadTextures(ctx);
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    bool drawn = renderer.gl_RenderPassBegin(ctx, &target, 0, true, true, true, black, target.viewport, "gui");
    if (drawn)
    {
        qzrenderer_state* savedContext = qzgui_RenderContext;
        qzgui_RenderContext = ctx;
        window.DrawContents();
        qzgui_RenderContext = savedContext;
        renderer.gl_RenderPassEnd(ctx);
    }
    renderer.gl_CommandBufferEnd(ctx, 0);
    int32_t width = side;
    int32_t height = side;
    drawn = drawn && target.GetObject()->ReadPixelsRGBA(width, height, pixels);
    qzgui_Viewport = savedViewport;
    EXPECT_TRUE(drawn) << "the dial's pass or read-back failed";
    return drawn;
}
