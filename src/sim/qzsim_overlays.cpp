/*
 * Draws two overlays over a view: tags naming other pilots and a marker of the mouse-steered
 * stick. The functions in qzsim_overlays do the placing and the text without drawing anything; the
 * two Draw functions in qzsim check their conditions, set projection and pipeline state, and
 * submit the geometry. Tags are fetched from the installed source on each drawing, turned into an
 * anchor and four lines, and gathered in the font's shared vertex and index lists for one draw
 * call. The marker takes aileron and elevator from the pilot's controller and sets a circle
 * against a fixed cross.
 */
#include "sim/qzsim_overlays.h"

#include "core/numerics/qzmatrix4d.h"
#include "core/strings/qzlocalizedtext.h"
#include "core/strings/qzstringhash.h"
#include "input/qzcontroller_rc.h"
#include "renderer/qzcamera.h"
#include "renderer/qzrenderer.h"
#include "renderer/qzrenderer_framebuffer.h"
#include "renderer/qzrenderer_state.h"
#include "scene/models/qzscenemodel.h"
#include "scene/qzscene.h"
#include "sim/qzsim_frame.h"
#include "sim/qzsim_input.h"
#include "sim/qzsim_main.h"
#include "sim/qzsim_mousesteering.h"
#include "sim/qzsimplayer.h"
#include "sim/settings/qzsettings_simulator.h"
#include "sim/settings/qzsim_settings.h"
#include "xgl/textures/qzrenderer_font.h"
#include "xgl/textures/qzxgltexture_set.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

QZ_LOCALIZED_TEXT(s_TagUnknownModel, "sim", "TextMultiplayerUnknownModel", "unknown model");

namespace
{
// clang-format off
constexpr float kTagColours[16][4] = {
    {1.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 0.0f, 1.0f},
    {1.0f, 0.0f, 1.0f, 1.0f}, {0.0f, 1.0f, 1.0f, 1.0f}, {1.0f, 0.5f, 0.5f, 1.0f}, {0.5f, 1.0f, 0.5f, 1.0f},
    {0.5f, 0.5f, 1.0f, 1.0f}, {0.5f, 0.0f, 1.0f, 1.0f}, {0.0f, 0.5f, 1.0f, 1.0f}, {0.5f, 1.0f, 0.0f, 1.0f},
    {0.0f, 1.0f, 0.5f, 1.0f}, {1.0f, 0.5f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.5f, 1.0f}, {0.5f, 0.5f, 0.5f, 1.0f},
};
// clang-format on
constexpr float kTagShadow[4] = {0.0f, 0.0f, 0.0f, 0.4f};
constexpr float kTagModelColour[4] = {1.0f, 0.0f, 0.0f, 1.0f};
constexpr double kFeetPerMetre = 3.28;
constexpr double kKmhPerMs = 3.6;
// In units of half the view's width, as the marker's projection runs from -1 to 1 across: 0.02 is
// 19.2 pixels in a view 1920 wide.
constexpr float kMarkerHalfSide = 0.02f;
// Offset of the circle at a stick value of 1, in the same units: 96 pixels in a view 1920 wide.
constexpr float kMarkerReach = 0.1f;
constexpr uint8_t kOverlayTriangles = 1;
constexpr uint8_t kOverlayStrip = 2;
constexpr uint8_t kOverlayCullBack = 2;
constexpr uint8_t kOverlayDepthLess = 0;
constexpr uint32_t kMarkerSampler = 0;

qzsim_overlays::tag_source s_TagSource = nullptr;

// Width of a text in the font's advances; characters the font does not hold count nothing.
float OverlayTextWidth(const qzrenderer_font& font, const qzstring& text)
{
    const qzlist<qzxfont_glyph>& glyphs = font.GetGlyphs();
    float width = 0.0f;
    for (uint64_t i = 0; i < text.GetLength(); ++i)
    {
        const uint32_t code = text[i];
        // Glyphs are indexed by the character code itself, so the upper bound keeps a code past
        // the table from reading outside it.
        if (code >= 32 && code < glyphs.GetCount())
        {
            width += float(glyphs[code].width);
        }
    }
    return width;
}

// The aircraft of a tag as the scene names it, or "unknown model" without one.
qzstring OverlayModelName(int32_t modelId)
{
    // A negative id skips the scene lookup; a missing scene or a model no longer found ends in the
    // same text.
    const qzscene* scene = modelId >= 0 ? qzscene::GetCurrent() : nullptr;
    const qzscenemodel* model = scene != nullptr ? scene->FindModel(modelId) : nullptr;
    if (model == nullptr)
    {
        return s_TagUnknownModel.GetText();
    }
    if (model->display_name.GetLength() > 0)
    {
        return model->display_name;
    }
    return qzstring::ConstructFromBytes(model->name);
}

void OverlaySetIdentity(qzrenderer_state* ctx)
{
    if (ctx != nullptr)
    {
        // The vertices are already in the projection's units, so the modelview must leave them
        // where they are.
        ctx->SetModelviewMatrix(qzmatrix4d());
    }
}
} // namespace

namespace qzsim_overlays
{
void SetTagSource(tag_source source)
{
    s_TagSource = source;
}

std::vector<qzsim_playertag> GetTags()
{
    std::vector<qzsim_playertag> tags;
    if (s_TagSource != nullptr)
    {
        s_TagSource(tags);
    }
    return tags;
}

const float* GetTagColour(int32_t index)
{
    // Index 20 takes entry 15 and -3 takes entry 0. The pointer refers to static storage and stays
    // valid.
    return kTagColours[std::clamp(index, 0, 15)];
}

void SetTagName(qzsim_playertag& tag, const char* name, uint64_t maxCount)
{
    // Clearing the whole array supplies the terminator and leaves nothing of a longer earlier
    // name.
    std::memset(tag.name, 0, sizeof tag.name);
    if (name == nullptr)
    {
        return;
    }
    // maxCount bounds the reading of name, which may lack a terminator; the array size less one
    // bounds the writing.
    const uint64_t limit = std::min<uint64_t>(maxCount, sizeof tag.name - 1);
    for (uint64_t i = 0; i < limit && name[i] != 0; ++i)
    {
        tag.name[i] = name[i];
    }
}

// Takes the point from world to clip space, then to the range -1 to 1, then to pixels, and last
// pulls it inside the margins. With a target 1920 wide and a widest text of 110, a point behind
// the camera on the right gives x = 1920, pulled in to 1810; one on the left gives 0, moved to 55.
tag_anchor ComputeTagAnchor(const qzcamera& camera, const qzvector3d& position, double targetWidth, double targetHeight,
                            double widestText, double lineHeight)
{
    qzmatrix4d viewProjection;
    // Projection times view, so that the column vector below goes through the view first.
    qzmatrix4d::Multiply(camera.projection, camera.view, viewProjection);
    double clip[4] = {};
    const double point[4] = {position.x, position.y, position.z, 1.0};
    for (int row = 0; row < 4; ++row)
    {
        for (int column = 0; column < 4; ++column)
        {
            clip[row] += viewProjection.Get(row, column) * point[column];
        }
    }
    double nx = 0.0;
    double ny = 0.0;
    if (clip[3] <= 0.0)
    {
        // Behind the camera the division would mirror the side; the undivided sign keeps it.
        nx = clip[0] > 0.0 ? 1.0 : -1.0;
        ny = clip[1] > 0.0 ? 1.0 : -1.0;
    }
    else
    {
        nx = clip[0] / clip[3];
        ny = clip[1] / clip[3];
    }
    // The 64 raises the tag above its point: the centre of a 1920 by 1080 view gives x = 960 and y
    // = 540 + 64 = 604.
    double x = targetWidth * 0.5 * (nx + 1.0);
    double y = targetHeight * 0.5 * (ny + 1.0) + 64.0;
    // A NaN in clip[3] fails the test for behind the camera and ends up here, before the clamps
    // below compare it.
    if (!std::isfinite(x) || !std::isfinite(y))
    {
        x = 0.0;
        y = 0.0;
    }
    // The lines are centred on x: half the widest tag keeps the left edge inside, as the full width does the right.
    x = std::max(std::min(x, targetWidth - widestText), 0.5 * widestText);
    y = std::min(y, targetHeight - 3.0 * lineHeight);
    tag_anchor anchor;
    // In a target lower than three lines the upper bound of y is negative: height 40 with lines of
    // 16 gives -8, raised to 0 here.
    anchor.x = float(std::max(x, 0.0));
    anchor.y = float(std::max(y, 0.0));
    return anchor;
}

// The sign of units does not matter, only whether it is zero. For 10 m and 10 m/s the lines read
// "d=10.0m" and "v=36.0km/h", or "d=32.8ft" and "v=32.8ft/s".
tag_lines FormatTagLines(double distance, double speed, int32_t units, const qzstring& aircraft, const qzstring& pilot)
{
    char text[64];
    tag_lines lines;
    if (units != 0)
    {
        std::snprintf(text, sizeof text, "d=%.1fft", distance * kFeetPerMetre);
        lines.line[0].AssignChars(sizeof text, text);
        std::snprintf(text, sizeof text, "v=%.1fft/s", speed * kFeetPerMetre);
        lines.line[1].AssignChars(sizeof text, text);
    }
    else
    {
        std::snprintf(text, sizeof text, "d=%.1fm", distance);
        lines.line[0].AssignChars(sizeof text, text);
        std::snprintf(text, sizeof text, "v=%.1fkm/h", speed * kKmhPerMs);
        lines.line[1].AssignChars(sizeof text, text);
    }
    lines.line[2] = aircraft;
    lines.line[3] = pilot;
    return lines;
}

// Corners run lower left, lower right, upper left, upper right, the order a strip needs to fill
// the square. v is 1 along the lower edge and 0 along the upper.
void ComputeMarkerQuad(float x, float y, qzrenderer_vertex2 out[4])
{
    const float h = kMarkerHalfSide;
    out[0] = {{x - h, y - h}, {0.0f, 1.0f}};
    out[1] = {{x + h, y - h}, {1.0f, 1.0f}};
    out[2] = {{x - h, y + h}, {0.0f, 0.0f}};
    out[3] = {{x + h, y + h}, {1.0f, 0.0f}};
}

void ComputeMarkerQuads(float aileron, float elevator, qzrenderer_vertex2 cross[4], qzrenderer_vertex2 circle[4])
{
    ComputeMarkerQuad(0.0f, 0.0f, cross);
    // Each axis is checked by itself, so one bad value does not centre the other. Aileron 1 and
    // elevator -0.5 put the circle at (0.1, -0.05).
    ComputeMarkerQuad(kMarkerReach * (std::isfinite(aileron) ? aileron : 0.0f),
                      kMarkerReach * (std::isfinite(elevator) ? elevator : 0.0f), circle);
}
} // namespace qzsim_overlays

namespace qzsim
{
void DrawMultiplayerLabels(qzrenderer_state* ctx, const qzrenderer_framebuffer& target, const qzcamera& camera,
                           qzsimplayer& pilot, int32_t units)
{
    qzsim_main* main = qzsim_main::GetCurrent();
    qzrenderer* renderer = qzrenderer::GetCurrent();
    if (main == nullptr || renderer == nullptr || pilot.GetNetworkSlot() < 0 || !pilot.GetConfig().show_player_tags)
    {
        return;
    }
    qzrenderer_font* font = main->font_normal.get();
    if (font == nullptr || font->GetTexture().IsEmpty())
    {
        return;
    }
    const std::vector<qzsim_playertag> tags = qzsim_overlays::GetTags();
    if (tags.empty())
    {
        return;
    }
    const double width = double(target.width);
    const double height = double(target.height);
    qzmatrix4d projection;
    // One unit is one pixel with the origin at the bottom left, the system ComputeTagAnchor
    // answers in.
    renderer->SetOrthographicProjection(projection, ctx, 0.0, width, 0.0, height, 0.0, 2000.0);
    OverlaySetIdentity(ctx);
    renderer->gl_PipelineStateSetParts(ctx, qzrenderer_blendstate::Alpha(), kOverlayCullBack, false, true,
                                       kOverlayDepthLess);
    const double lineHeight = double(font->height);
    // The width of eleven # characters serves as the margin for every tag; the tag's real lines
    // are not measured for it.
    const double widest = double(OverlayTextWidth(*font, qzstring("###########")));
    qzlist<qzrenderer_vertex4>& vertices = qzrenderer_font::GetGlyphVertices();
    qzlist<uint16_t>& indices = qzrenderer_font::GetGlyphIndices();
    // The lists are shared through the font class, so glyphs left by other text would be drawn
    // along with the tags.
    vertices.Clear();
    indices.Clear();
    for (const qzsim_playertag& tag : tags)
    {
        if (!tag.shown)
        {
            continue;
        }
        const qzsim_overlays::tag_anchor anchor =
            qzsim_overlays::ComputeTagAnchor(camera, tag.position, width, height, widest, lineHeight);
        // Distance is measured from the camera, not from this pilot's aircraft.
        const qzvector3d offset{tag.position.x - camera.position.x, tag.position.y - camera.position.y,
                                tag.position.z - camera.position.z};
        const double distance = std::sqrt(offset.x * offset.x + offset.y * offset.y + offset.z * offset.z);
        const double speed = std::sqrt(tag.velocity.x * tag.velocity.x + tag.velocity.y * tag.velocity.y +
                                       tag.velocity.z * tag.velocity.z);
        const qzsim_overlays::tag_lines lines = qzsim_overlays::FormatTagLines(
            distance, speed, units, OverlayModelName(tag.model_id), qzstring::ConstructFromChars(32, tag.name));
        const float* colour = qzsim_overlays::GetTagColour(tag.colour_index);
        for (int32_t i = 0; i < 4; ++i)
        {
            const float left = anchor.x - 0.5f * OverlayTextWidth(*font, lines.line[i]);
            const float y = anchor.y + float(i) * float(lineHeight);
            font->AddTextWithShadow(left, y, lines.line[i], i == 2 ? kTagModelColour : colour, kTagShadow);
        }
    }
    // With every tag hidden the lists are still empty and no draw call is made.
    if (vertices.GetCount() > 0)
    {
        renderer->gl_DrawStreamedIndexedLayout4(ctx, font->GetShader(), kOverlayTriangles, indices, vertices);
    }
    vertices.Clear();
    indices.Clear();
}

void DrawMouseSteeringMarker(qzrenderer_state* ctx, const qzrenderer_framebuffer& target, qzsimplayer& pilot)
{
    qzsim_main* main = qzsim_main::GetCurrent();
    qzrenderer* renderer = qzrenderer::GetCurrent();
    const qzcontroller_rc* controller = pilot.GetController();
    // The zero width test also guards the division for the aspect below.
    if (main == nullptr || renderer == nullptr || controller == nullptr ||
        !GetSettings().show_mouse_steering_position || GetInput().input_state != qzsim_inputstate::kSteering ||
        GetMouseSteeringPlayer() != pilot.GetSlot() || qzsim_frame::Get().paused || target.width == 0)
    {
        return;
    }
    const float elevator = controller->GetFunctionValue(qzstringhash("Elevator").value);
    const float aileron = controller->GetFunctionValue(qzstringhash("Aileron").value);
    // The marker stays square in the view it is drawn into.
    const double aspect = double(target.height) / double(target.width);
    qzmatrix4d projection;
    // A 1920 by 1080 view spans 0.5625 up and down against 1 sideways, so a unit covers 960 pixels
    // either way.
    renderer->SetOrthographicProjection(projection, ctx, -1.0, 1.0, -aspect, aspect, 0.0, 2000.0);
    OverlaySetIdentity(ctx);
    renderer->gl_PipelineStateSetParts(ctx, qzrenderer_blendstate::Alpha(), kOverlayCullBack, true, false,
                                       kOverlayDepthLess);
    // Static so that its storage can be reused from frame to frame; it is cleared before each
    // part.
    static qzlist<qzrenderer_vertex2> s_Quad;
    qzrenderer_vertex2 quads[2][4];
    qzsim_overlays::ComputeMarkerQuads(aileron, elevator, quads[0], quads[1]);
    const qztexture_ref* textures[2] = {&main->mouse_cross, &main->mouse_circle};
    for (int32_t part = 0; part < 2; ++part)
    {
        // A missing texture drops only its own part; the other is still drawn.
        if (textures[part]->Get() == nullptr)
        {
            continue;
        }
        s_Quad.Clear();
        for (const qzrenderer_vertex2& vertex : quads[part])
        {
            s_Quad.PushBack(vertex);
        }
        qzxgltexture_set set;
        set.Add(kMarkerSampler, textures[part]->Get());
        main->shader_textured.ApplyTextures(nullptr, set);
        renderer->gl_DrawStreamedLayout2(ctx, main->shader_textured, kOverlayStrip, s_Quad);
    }
}
} // namespace qzsim
