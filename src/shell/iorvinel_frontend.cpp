/*
 * Draws every frame into an offscreen framebuffer, which may have fewer pixels than the window,
 * and then stretches that picture over the window with one textured quad. SetScreenSize creates
 * the framebuffers, the quad and the shader binding that the frames rely on. Frame runs the
 * program modules, queues the painter's work, records the screen pass and hands the still open
 * command buffer to PresentWith, which closes it and swaps. The load screen reaches the same
 * ending through Present with a command buffer of its own. The text overlay draws nothing until
 * LoadConsoleFont has given it a font texture.
 */
#include "shell/iorvinel_frontend.h"

#include "core/qzmemory.h"
#include "core/qzsysdebug.h"
#include "renderer/qzrenderer.h"
#include "renderer/qzrenderer_state.h"
#include "shell/qzapplication.h"
#include "shell/qzprogrammodule.h"
#include "shell/qzprogrammodule_registry.h"
#include "xgl/qztexturecache.h"

#include <algorithm>
#include <cstring>

namespace
{

// The threshold lies well above the target, so the scale does not slide smoothly away from 1.0: a
// screen at exactly 22 px/mm keeps all its pixels, while one just above it drops at once to about
// 14.3 / 22 = 0.65.
constexpr double kDenseScreen = 22.0;   // px/mm above which the frame is rendered at fewer pixels
constexpr double kTargetDensity = 14.3; // px/mm the content scale brings it down to
constexpr float kClearColor[4] = {0.0f, 0.0f, 0.0f, 1.0f};
constexpr float kLogStripColor[4] = {1.0f, 1.0f, 1.0f, 0.8f};
constexpr float kLogTextColor[4] = {1.0f, 0.0f, 0.0f, 1.0f};
constexpr float kStatisticsColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr uint8_t kTriangles = 1;
constexpr uint8_t kTriangleStrip = 2;

// Height / width of a rectangle, 1.0 when the width is not positive.
float RatioOf(int32_t width, int32_t height)
{
    return width > 0 ? static_cast<float>(height) / static_cast<float>(width) : 1.0f;
}

} // namespace

// The registry is held by reference and must outlive the front end. The formats have to match the
// raw bytes written elsewhere: four floats (16 bytes) per vertex in BuildScreenQuad, six floats
// (24 bytes) in LoadConsoleFont. Changing one side alone makes the mesh read garbage.
iorvinel_frontend::iorvinel_frontend(qzprogrammodule_registry& modules)
    : m_Modules(modules)
{
    m_ScreenQuadFormat.AddAttribute(0, qzxglvertexformat::kTypeFloat, 2); // position
    m_ScreenQuadFormat.AddAttribute(4, qzxglvertexformat::kTypeFloat, 2); // texture coordinates
    m_ScreenQuadFormat.Finish();
    m_LogStripFormat.AddAttribute(0, qzxglvertexformat::kTypeFloat, 2); // position
    m_LogStripFormat.AddAttribute(2, qzxglvertexformat::kTypeFloat, 4); // colour
    m_LogStripFormat.Finish();
}

double iorvinel_frontend::ComputeContentScale(int32_t primaryScreenWidth, double physicalWidth)
{
    // Written as a negated comparison so that a NaN width also ends up here, not only zero and
    // negative ones.
    if (!(physicalWidth > 0.0) || primaryScreenWidth <= 0)
    {
        return 1.0;
    }
    const double density = primaryScreenWidth / physicalWidth;
    // For example 3840 px over 160 mm is 24 px/mm, which gives 14.3 / 24 = 0.596; 1920 px over 500
    // mm is 3.84 px/mm and stays at 1.0.
    return density > kDenseScreen ? kTargetDensity / density : 1.0;
}

void iorvinel_frontend::SetPointer(double x, double y)
{
    m_PointerX = x;
    m_PointerY = y;
}

void iorvinel_frontend::BuildScreenQuad(bool topLeftOrigin)
{
    // Triangle strip over clip space; v runs upwards unless the back end's images start at the top.
    float vertices[4][4] = {
        {-1.0f, 1.0f, 0.0f, 1.0f}, {-1.0f, -1.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 1.0f}, {1.0f, -1.0f, 1.0f, 0.0f}};
    if (topLeftOrigin)
    {
        // Mirrors v only: the upper corners go from 1 to 0 and the lower ones from 0 to 1, so the
        // picture is not shown upside down on such a back end.
        for (auto& vertex : vertices)
        {
            vertex[3] = 1.0f - vertex[3];
        }
    }
    // The list holds bytes, not floats: four vertices of 16 bytes make 64.
    m_ScreenQuadVertices.Resize(sizeof(vertices));
    std::memcpy(&m_ScreenQuadVertices[0], vertices, sizeof(vertices));
}

// Needs a current renderer and returns before changing anything without one. The primary screen's
// width should be set beforehand, since a width of 0 gives a content scale of 1.0. The swap chain
// framebuffer takes the full window size and only the offscreen one is scaled.
void iorvinel_frontend::SetScreenSize(int32_t width, int32_t height, double physicalWidth, double)
{
    qzrenderer* renderer = qzrenderer::GetCurrent();
    if (renderer == nullptr)
    {
        qzsysdebug::Debug(true, "iorvinel_frontend", "(SetScreenSize: no renderer)\n");
        return;
    }
    m_SwapChainFramebuffer.CreateForSwapChain(width, height);

    // Read once, so that the logged density and the computed scale come from the same value even
    // if the window thread stores a new one meanwhile.
    const int32_t primaryWidth = m_PrimaryScreenWidth.load();
    const double density = physicalWidth > 0.0 ? primaryWidth / physicalWidth : 0.0;
    m_ContentScale = ComputeContentScale(primaryWidth, physicalWidth);
    // Clamped before the cast because converting a negative double to an unsigned integer is
    // undefined.
    const uint32_t scaledWidth = static_cast<uint32_t>(std::max(0.0, width * m_ContentScale));
    qzsysdebug::Debug(false, "iorvinel_frontend", "resolution=%upx  ss=%.2fmm  density=%.2f  ->  csf=%.2f  res=%u\n",
                      static_cast<uint32_t>(std::max(0, width)), physicalWidth, density, m_ContentScale, scaledWidth);

    // The casts drop the fraction: a 1600 x 900 window at scale 0.5958 gets a 953 x 536
    // framebuffer. Both sides use the same scale, so the proportions hold to within a pixel.
    const int32_t screenWidth = static_cast<int32_t>(width * m_ContentScale);
    const int32_t screenHeight = static_cast<int32_t>(height * m_ContentScale);
    // A new screen framebuffer loses the frame's content and costs GPU memory churn: only on a size change.
    if (m_ScreenFramebuffer.GetObject() == nullptr ||
        m_ScreenFramebuffer.width != static_cast<uint32_t>(std::max(0, screenWidth)) ||
        m_ScreenFramebuffer.height != static_cast<uint32_t>(std::max(0, screenHeight)))
    {
        if (!m_ScreenFramebuffer.Create(renderer->GetSharedObject(), "main_render", screenWidth, screenHeight, 1,
                                        qzrenderer_framebuffer::kColorAttachment, 2, 0, true, true, false, false))
        {
            qzsysdebug::Debug(true, "iorvinel_frontend", "(error creating screen framebuffer with size %dx%d)\n",
                              screenWidth, screenHeight);
        }
    }

    BuildScreenQuad(renderer->gl_HasTopLeftOrigin());
    // The mesh is filled only here, so SetScreenQuadMesh has to come before this call; a mesh set
    // later stays without the quad until the next SetScreenSize. The final 2 is the triangle strip
    // value, matching the corner order of BuildScreenQuad.
    if (m_ScreenQuad != nullptr)
    {
        renderer->gl_MeshCreateNonIndexed(renderer->GetSharedObject(), "fb_render", *m_ScreenQuad, m_ScreenQuadVertices,
                                          m_ScreenQuadFormat, 2);
    }

    // A negative id means the program is not there yet, so a resize does not load the shader
    // again.
    if (m_ScreenShader.GetProgram().GetId() < 0)
    {
        m_ScreenShader.Load();
    }
    // After a failed creation the old binding stays: there is no new texture to show.
    if (m_ScreenFramebuffer.GetObject() != nullptr)
    {
        // Bound again on each call because a recreated framebuffer brings a new colour texture.
        m_ScreenShader.SetTexture(m_ScreenFramebuffer.GetColorTexture());
    }
}

// Switches blending off, so the quad replaces the window's pixels whatever alpha the offscreen
// picture has ended up with.
void iorvinel_frontend::SetOpaqueState(qzrenderer_state* ctx)
{
    qzrenderer_blendstate blend;
    blend.blend_enabled = 0;
    qzrenderer::GetCurrent()->gl_PipelineStateSetParts(ctx, blend, 2, true, true, 0);
}

void iorvinel_frontend::Frame(double time, double dt)
{
    qzrenderer* renderer = qzrenderer::GetCurrent();
    if (renderer == nullptr)
    {
        return;
    }
    qzrenderer_framebuffer& screen = m_ScreenFramebuffer;
    const int32_t screenWidth = static_cast<int32_t>(screen.width);
    const int32_t screenHeight = static_cast<int32_t>(screen.height);

    // Sound first so it follows the state the previous frame showed; the modules then take this frame's input
    // and may switch screens before anything is drawn.
    UpdateSound(time, dt);
    m_Modules.Run(time, dt, screenWidth, screenHeight, screen.aspect);
    renderer->gl_FrameBegin();

    // Viewport, module and name are all read after Run, because Run may have switched the screen;
    // values taken earlier could mix the old module with the new one's viewport.
    const qzprogrammodule_frame& frame = m_Modules.GetFrame();
    const qzrenderer_rect moduleViewport{frame.x, frame.y, frame.width, frame.height,
                                         RatioOf(frame.width, frame.height)};
    qzprogrammodule* module = m_Modules.GetCurrent();
    const bool flightFrame = m_Modules.GetCurrentName() == qzstring_u8("sim");
    const float screenRatio = RatioOf(screenWidth, screenHeight);

    // The painter's screen output is batched before the pass opens; the mouse icon is queued last so it lies on
    // top of the screen's own painting.
    PaintBegin(qzrenderer_rect{0, 0, screenWidth, screenHeight, screenRatio});
    if (!flightFrame)
    {
        const double side = HasVrSystem() ? 0.02 : 0.015;
        // The pointer is a fraction of the window's height, while painter units count in screen
        // widths, hence the ratio. At 1920 x 1080 the ratio is 0.5625, so a pointer at half height
        // gives 0.28125, less the side of 0.015: 0.26625.
        PaintMouseIcon(m_PointerX, m_PointerY * screenRatio - side, side);
    }
    // A level of 1.0 means fully visible and needs no cover. Below that the cover's alpha is the
    // remainder, so level 0.25 paints with alpha 0.75.
    if (m_Modules.GetFadeSpeed() > 0.0f && m_Modules.GetFadeLevel() < 1.0f)
    {
        const float level = std::clamp(m_Modules.GetFadeLevel(), 0.0f, 1.0f);
        PaintFade(1.0f - level);
    }
    PaintFlush();

    // This command buffer stays open through the screen pass and the headset's frame; PresentWith
    // closes it.
    qzrenderer_state* ctx = renderer->gl_CommandBufferBegin(renderer->GetSharedObject(), &m_RenderCommands, true);
    // Without a screen framebuffer there is nothing to draw into; the window is still cleared and presented.
    if (screen.GetObject() != nullptr)
    {
        // Work outside the screen pass (shadow maps, reflections) must be recorded before the pass opens.
        if (module != nullptr)
        {
            module->PrepareDraw(ctx, time);
        }
        // Uploaded ahead of the pass in which PaintExecute plays the commands using these
        // textures.
        PaintUploadTextures(ctx);
        if (renderer->gl_RenderPassBegin(ctx, &screen, 0, true, true, true, kClearColor, moduleViewport, "pm_render"))
        {
            if (module != nullptr)
            {
                module->DrawScreen(ctx);
            }
            // Played after the module's own drawing, so menus, mouse icon and fade lie over it.
            PaintExecute(ctx);
            if (flightFrame && HasVrSystem())
            {
                DrawVrMirror(ctx);
            }
            // Statistics last so they are never covered.
            DrawStatistics(ctx, time, screen.viewport);
            renderer->gl_RenderPassEnd(ctx);
        }
        if (HasVrSystem())
        {
            RunVrFrame(ctx, time, dt, flightFrame);
        }
    }
    // Reached even when the screen pass did not open, so that gl_FrameBegin gets its gl_FrameEnd
    // and the command buffer is closed.
    PresentWith(ctx);

    // The countdown lets the caller hide its own overlays for the frames before the picture is taken.
    int32_t countdown = m_ScreenshotCountdown.load();
    // A countdown of 3 becomes 2, then 1, and the picture is taken in the third frame; 0 means
    // none is wanted. It comes from the offscreen framebuffer and so has the scaled size, not the
    // window's.
    if (countdown == 1)
    {
        countdown = 0;
        if (screen.GetObject() != nullptr)
        {
            SaveScreenshot(screen);
        }
    }
    if (countdown > 0)
    {
        --countdown;
    }
    m_ScreenshotCountdown.store(countdown);
}

// A context passed in is finished here, so the caller must not record into it afterwards. Without
// one, m_ScreenCommands is used, which keeps the buffer Frame records into untouched.
void iorvinel_frontend::Present(qzrenderer_state* ctx)
{
    qzrenderer* renderer = qzrenderer::GetCurrent();
    if (renderer == nullptr)
    {
        return;
    }
    if (ctx == nullptr)
    {
        ctx = renderer->gl_CommandBufferBegin(renderer->GetSharedObject(), &m_ScreenCommands, true);
    }
    PresentWith(ctx);
}

// Expects a current renderer, which both callers have checked. Closing the buffer, ending the
// frame and swapping happen in this order even if the pass could not begin.
void iorvinel_frontend::PresentWith(qzrenderer_state* ctx)
{
    qzrenderer* renderer = qzrenderer::GetCurrent();
    if (renderer->gl_RenderPassBegin(ctx, &m_SwapChainFramebuffer, 0, true, true, true, kClearColor,
                                     m_SwapChainFramebuffer.viewport, "present"))
    {
        if (m_ScreenQuad != nullptr && m_ScreenFramebuffer.GetObject() != nullptr)
        {
            SetOpaqueState(ctx);
            renderer->gl_DrawMesh(ctx, m_ScreenShader, *m_ScreenQuad, 0, 0);
        }
        renderer->gl_RenderPassEnd(ctx);
    }
    renderer->gl_CommandBufferEnd(ctx, 0);
    renderer->gl_FrameEnd();
    renderer->gl_SwapBuffer();
}

void iorvinel_frontend::SetDebugSwitches(bool developerStatistics, bool showLog)
{
    m_ShowDeveloperStatistics = developerStatistics;
    m_ShowLog = showLog;
}

void iorvinel_frontend::ToggleDebugSwitch(debug_switch which)
{
    if (which == debug_switch::log)
    {
        m_ShowLog = !m_ShowLog;
    }
    else
    {
        m_ShowDeveloperStatistics = !m_ShowDeveloperStatistics;
    }
}

// The result tells only whether the font loaded; the shader and the strip are set up either way.
// The strip is laid out in pixels of the given viewport, so it lines up with the log text only
// while that size and m_FontScale stay as they are now.
bool iorvinel_frontend::LoadConsoleFont(const qzrenderer_rect& viewport, const qzstring_path& fontPath)
{
    const bool loaded = m_ConsoleFont.Load(fontPath, 0);
    m_OverlayShader.Load();
    const float width = static_cast<float>(viewport.width);
    const float height = static_cast<float>(viewport.height);
    const float bottom =
        height - static_cast<float>(kLogLines) * static_cast<float>(m_ConsoleFont.height) * m_FontScale;
    // Upper left, lower left, upper right, lower right: the order a triangle strip needs to cover
    // the rectangle.
    const float corners[4][2] = {{0.0f, height}, {0.0f, bottom}, {width, height}, {width, bottom}};
    m_LogStripVertices.Clear();
    for (const auto& corner : corners)
    {
        float vertex[6] = {corner[0],         corner[1],         kLogStripColor[0],
                           kLogStripColor[1], kLogStripColor[2], kLogStripColor[3]};
        // The count is in bytes, so it is also the new vertex's offset: 0, 24, 48, 72. The address
        // is taken after Resize, which may move the storage.
        const uint64_t at = m_LogStripVertices.GetCount();
        m_LogStripVertices.Resize(at + sizeof(vertex));
        std::memcpy(&m_LogStripVertices[at], vertex, sizeof(vertex));
    }
    qzrenderer* renderer = qzrenderer::GetCurrent();
    if (renderer != nullptr && m_LogStrip != nullptr)
    {
        renderer->gl_MeshCreateNonIndexed(renderer->GetSharedObject(), "do_vb", *m_LogStrip, m_LogStripVertices,
                                          m_LogStripFormat, kTriangleStrip);
    }
    return loaded;
}

void iorvinel_frontend::DrawStatistics(qzrenderer_state* ctx, double time, const qzrenderer_rect& viewport)
{
    DrawStatistics(ctx, time, m_ShowDeveloperStatistics, m_ShowLog, viewport);
}

void iorvinel_frontend::DrawStatistics(qzrenderer_state* ctx, double time, bool developerStatistics, bool showLog,
                                       const qzrenderer_rect& viewport)
{
    qzrenderer* renderer = qzrenderer::GetCurrent();
    if ((!developerStatistics && !showLog) || m_ConsoleFont.GetTexture().IsEmpty() || renderer == nullptr)
    {
        return;
    }
    qzmatrix4d projection;
    // One unit is one pixel with y growing upwards, so text at y 0 sits at the bottom edge and the
    // log starts from viewport.height.
    renderer->SetOrthographicProjection(projection, ctx, 0.0, viewport.width, 0.0, viewport.height, 0.0, 1.0);
    if (ctx != nullptr)
    {
        const qzmatrix4d identity;
        ctx->SetModelviewMatrix(identity);
    }
    qzrenderer_blendstate blend;
    blend.blend_enabled = 1;
    blend.source_color = 4;      // source alpha
    blend.destination_color = 7; // one minus source alpha
    blend.source_alpha = 1;      // one
    blend.destination_alpha = 0; // zero
    renderer->gl_PipelineStateSetParts(ctx, blend, 2, true, true, 0);
    // These lists are static to the font class and shared by its users. Emptying them first keeps
    // leftover glyphs out of this overlay.
    qzlist<qzrenderer_vertex4>& vertices = qzrenderer_font::GetGlyphVertices();
    qzlist<uint16_t>& indices = qzrenderer_font::GetGlyphIndices();
    vertices.Clear();
    indices.Clear();

    if (showLog)
    {
        const qzlist<qzstring_u8>& lines = qzsysdebug_GetLastLines(kLogLines);
        if (lines.GetCount() > 0 && m_OverlayShader.GetProgram().GetId() >= 0 && m_LogStrip != nullptr)
        {
            // Drawn at once, whereas the glyphs are only collected until the end, so the text
            // lands on top of the strip.
            renderer->gl_DrawMesh(ctx, m_OverlayShader, *m_LogStrip, 4, 0);
        }
        const float step = static_cast<float>(m_ConsoleFont.height) * m_FontScale;
        float y = static_cast<float>(viewport.height);
        for (const qzstring_u8& line : lines)
        {
            // Stepping down before adding keeps the first line inside the viewport: with height
            // 1080 and a step of 16 the lines start at 1064, 1048 and so on.
            y -= step;
            m_ConsoleFont.AddTextU8(1.0f, y, m_FontScale, line, kLogTextColor);
        }
    }
    if (developerStatistics)
    {
        AddDeveloperStatistics(time, viewport);
    }
    if (vertices.GetCount() > 0)
    {
        // Log and statistics go out in a single draw, and the shared lists are left empty for the
        // next user.
        renderer->gl_DrawStreamedIndexedLayout4(ctx, m_ConsoleFont.GetShader(), kTriangles, indices, vertices);
        vertices.Clear();
        indices.Clear();
    }
}

// Only adds glyphs to the shared lists; DrawStatistics draws them. Lines are stacked upwards from
// the bottom edge at multiples of lineHeight.
void iorvinel_frontend::AddDeveloperStatistics(double time, const qzrenderer_rect& viewport)
{
    const float scale = GetContentScaleSetting();
    const float lineHeight = static_cast<float>(m_ConsoleFont.height) * scale;
    const qzapplication* application = qzapplication::GetInstance();
    const float inset = application != nullptr ? application->GetScreenInsets()[0] : 0.0f;
    // The inset is a fraction of the width: 0.05 on a 1920 pixel viewport moves the text 96 pixels
    // to the right.
    const float insetX = static_cast<float>(viewport.width) * inset;

    // Counted before the rate is formatted, and only in frames that show these statistics.
    m_Statistics.CountFrame(time);
    m_ConsoleFont.AddText(insetX, 0.0f, scale, m_Statistics.FormatFrameRate(), kStatisticsColor);

    qzrenderer_statistics rendererStatistics;
    qzrenderer::GetCurrent()->gl_GetStatistics(rendererStatistics);
    iorvinel_statistics::counters counters;
    counters.texture_entries = qztexturecache::GetCount();
    counters.texture_bytes = qztexturecache::GetLiveBytes();
    counters.allocations = qzmemory_GetAllocationCount();
    counters.frees = qzmemory_GetFreeCount();
    counters.live_bytes = qzmemory_GetLiveBytes();
    m_ConsoleFont.AddText(insetX, lineHeight, scale, iorvinel_statistics::FormatCounters(rendererStatistics, counters),
                          kStatisticsColor);

    if (m_Modules.GetCurrentName() == qzstring_u8("sim"))
    {
        iorvinel_statistics::sim_values values;
        GetSimStatistics(values);
        m_ConsoleFont.AddText(0.0f, 2.0f * lineHeight, scale, m_Statistics.FormatSimulation(values), kStatisticsColor);
        m_ConsoleFont.AddText(0.0f, 3.0f * lineHeight, scale, iorvinel_statistics::FormatScenery(), kStatisticsColor);
    }
}

// Replaces an earlier load screen, which makes references to that one invalid. The callback
// captures this front end, so the load screen must not outlive it; it presents without a context
// because the load screen has already closed its own command buffer.
loadscreen& iorvinel_frontend::CreateLoadScreen(qzshell_painter* painter)
{
    m_LoadScreen = std::make_unique<loadscreen>(&m_ScreenFramebuffer, painter, "texture/menu_background_acft",
                                                [this] { Present(nullptr); });
    return *m_LoadScreen;
}
