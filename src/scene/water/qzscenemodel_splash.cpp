/*
 * Keeps a model's water splash in a pair of maps that cover a square area of water around it.
 * AddWaterSplash draws the waiting contacts into the current map; IntegrateWaterSplash then reads
 * that map and draws the next state into the other, which becomes current. Both draw nothing until
 * InitWaterSplash has made the two maps. Adding comes before integrating within a frame, because
 * contacts are placed by the area centre that belongs to the current map, and integrating moves
 * that centre on.
 */
#include "core/numerics/qzmatrix4d.h"
#include "core/numerics/qzvector2d.h"
#include "core/sys/qzsysdebug.h"
#include "renderer/qzrenderer.h"
#include "renderer/qzrenderer_commandbuffer.h"
#include "renderer/qzrenderer_state.h"
#include "renderer/qzxglvertexformat.h"
#include "scene/draw/qzscene_drawstates.h"
#include "scene/models/qzscenemodel.h"
#include "xgl/shaders/qzxglshader_uniformwriter.h"
#include "xgl/textures/qzxgltexture_set.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr uint8_t kSplashTriangleList = 1;
constexpr uint8_t kSplashTriangleStrip = 2;
// Blending off, back faces culled, neither depth test nor depth writes: the maps hold state, not a picture.
constexpr qzrenderer_pipelinestate kSplashDrawState = qzscene_MakeDrawState(0, 0, 1, 0, 1, 0, 2, 1, 1, 0);
constexpr float kSplashRest[4] = {0.5f, 0.5f, 0.5f, 0.5f};
constexpr float kSplashIntegrateClear[4] = {0.0f, 0.0f, 0.0f, 1.0f};

qzstring_u8 SplashMapName(const char* prefix, const qzstring_u8& modelName)
{
    qzstring_u8 result = qzstring_u8::ConstructFromCString(prefix);
    result.Append(modelName);
    return result;
}

// u and v become the position itself: AddWaterSplash draws under a 0..1 orthographic projection,
// so 0.5, 0.5 is the middle of the map.
void AppendSplashVertex(qzlist<qzrenderer_vertex1>& vertices, const float colour[4], float u, float v)
{
    vertices.PushBack(qzrenderer_vertex1{{colour[0], colour[1], colour[2], colour[3]}, {u, v, 0.0f, 1.0f}});
}

void SetSplashDrawState(qzrenderer& renderer, qzrenderer_state* ctx)
{
    renderer.gl_PipelineStateSet(ctx, kSplashDrawState);
}
} // namespace

bool qzscenemodel::HasWaterSplash() const
{
    return splash_maps[0].GetObject() != nullptr && splash_maps[1].GetObject() != nullptr;
}

// Contact records stay in the list after they are drawn, so the count says nothing about new
// contacts; only the pending mark does.
bool qzscenemodel::HasPendingSplashContact() const
{
    for (const qzsplashcontact& contact : state.splash_contacts)
    {
        if (contact.pending != 0)
        {
            return true;
        }
    }
    return false;
}

bool qzscenemodel::InitWaterSplash()
{
    splash_current_map = 0;
    // With the last time at 0 the first integrate step measures all the simulation time so far,
    // and ClampSplashStep cuts that to kSplashStepLimit.
    splash_last_time = 0.0;
    splash_area_size = kSplashAreaRadii * radius;
    splash_area_centre = qzvector3d{state.position.x, state.position.y, 0.0};
    qzrenderer* renderer = qzrenderer::GetCurrent();
    // A model without geometry boxes has no size: an area of 0 m would divide by zero in every step.
    if (renderer == nullptr || !(splash_area_size > 0.0) || !std::isfinite(splash_area_size))
    {
        return false;
    }
    void* handle = renderer->GetSharedObject();
    const char* const prefixes[2] = {"water_splash_0_", "water_splash_1_"};
    for (int32_t i = 0; i < 2; ++i)
    {
        // One level: nothing makes a mip chain for them, and both the integrate step and the water read them
        // at the size drawn. A chain would be a third more memory, and undefined where the water is seen far off.
        splash_maps[i].Create(handle, SplashMapName(prefixes[i], name), kSplashMapSize, kSplashMapSize, 1,
                              qzrenderer_framebuffer::kColorAttachment, 2, 0, false, false, false, false);
    }
    // The steps and the water test only the first map: one without the second is one without splash.
    if (!HasWaterSplash())
    {
        qzsysdebug::Debug(false, "qzscenemodel", "(no water splash for %s: its maps could not be made)\n",
                          name.GetData());
        // Whichever map was made is given up too, so a failed call leaves no half pair behind.
        splash_maps[0].Destroy();
        splash_maps[1].Destroy();
        return false;
    }
    qzrenderer_commandbuffer commands(splash_commands_names[0]);
    qzrenderer_state* ctx = renderer->gl_CommandBufferBegin(handle, &commands, true);
    // Nothing is drawn in these passes: beginning one with kSplashRest sets the map to rest, so
    // the first integrate step reads defined values.
    for (qzrenderer_framebuffer& map : splash_maps)
    {
        if (renderer->gl_RenderPassBegin(ctx, &map, 0, true, true, true, kSplashRest, map.viewport, map.name.GetData()))
        {
            renderer->gl_RenderPassEnd(ctx);
        }
    }
    renderer->gl_CommandBufferEnd(ctx, 0);
    splash_integrate_shader.Load();

    // Four x, y pairs from -1 to 1, in strip order: right bottom, right top, left bottom, left
    // top. The first triangle runs counter-clockwise; another order could turn it away and have it
    // culled by kSplashDrawState.
    const float corners[] = {1.0f, -1.0f, 1.0f, 1.0f, -1.0f, -1.0f, -1.0f, 1.0f};
    qzlist<uint8_t> bytes;
    bytes.Resize(sizeof corners);
    std::memcpy(bytes.data, corners, sizeof corners);
    qzxglvertexformat format;
    format.AddAttribute(0, qzxglvertexformat::kTypeFloat, 2);
    format.Finish();
    renderer->gl_MeshCreateNonIndexed(handle, qzstring_u8::ConstructFromCString("vb_water_quad"), splash_quad, bytes,
                                      format, kSplashTriangleStrip);
    return true;
}

double qzscenemodel::ClampSplashStep(double now, double last)
{
    const double dt = now - last;
    // Written as a negated comparison so that a NaN difference also ends here and gives a step of
    // 0.
    if (!(dt > 0.0))
    {
        return 0.0; // a time reset, or no time at all
    }
    return dt < kSplashStepLimit ? dt : kSplashStepLimit;
}

// Moves the centre towards the position by whole texels only and leaves the rest for later calls.
// With centre 10, position 10.7 and texel 0.25 the distance is 2.8 texels, so the centre goes to
// 10.5. Truncation works alike in both directions: position 9.3 gives 9.5.
double qzscenemodel::FollowSplashCentre(double centre, double position, double texelSize)
{
    if (!(texelSize > 0.0))
    {
        return centre;
    }
    const double steps = std::trunc((position - centre) / texelSize);
    return std::isfinite(steps) ? centre + steps * texelSize : centre;
}

// Turns one contact into a triangle list in map coordinates and appends it without clearing the
// list. Outlines become a fan around their mean point, points become one small triangle each, and
// a contact of another kind adds nothing.
void qzscenemodel::AppendSplashContact(const qzsplashcontact& contact, double centreX, double centreY, double areaSize,
                                       uint32_t mapWidth, qzlist<qzrenderer_vertex1>& vertices)
{
    if (!(areaSize > 0.0) || mapWidth == 0)
    {
        return;
    }
    const float k = float(1.0 / areaSize);
    // The area centre maps to 0.5 and the area's edges to 0 and 1: with a 20 m area centred at
    // 100, x = 105 gives 5 * 0.05 + 0.5 = 0.75. The subtraction is done in double, before
    // narrowing, so that a centre far from the origin costs no precision.
    const auto mapU = [centreX, k](float x) { return float(double(x) - centreX) * k + 0.5f; };
    const auto mapV = [centreY, k](float y) { return float(double(y) - centreY) * k + 0.5f; };
    const uint64_t n = contact.points.count;
    const qzsplashcontact::point* p = contact.points.data;
    if (contact.kind == qzsplashcontact::kOutline)
    {
        if (n == 0)
        {
            return;
        }
        float sumX = 0.0f;
        float sumY = 0.0f;
        for (uint64_t j = 0; j < n; ++j)
        {
            sumX += p[j].x;
            sumY += p[j].y;
        }
        const float meanX = sumX / float(n);
        const float meanY = sumY / float(n);
        float turn = 0.0f;
        for (uint64_t j = 0; j + 1 < n; ++j)
        {
            // Cross products about the mean, positive for counter-clockwise order. A unit square
            // walked that way adds 0.5 per edge, 1.5 over the three edges summed. The closing edge
            // is left out; in a convex outline it has the same sign as the others.
            turn += (p[j + 1].y - meanY) * (p[j].x - meanX) - (p[j].y - meanY) * (p[j + 1].x - meanX);
        }
        // Clockwise outlines are walked backwards so that every fan triangle faces the camera.
        const bool reversed = turn < 0.0f;
        const auto at = [p, n, reversed](uint64_t j) -> const qzsplashcontact::point&
        { return reversed ? p[n - 1 - j] : p[j]; };
        static constexpr float kOutlineColour[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        const float cu = mapU(meanX);
        const float cv = mapV(meanY);
        for (uint64_t j = 0; j < n; ++j)
        {
            const qzsplashcontact::point& a = at(j);
            // The modulo joins the last point to the first, so n points give n triangles and the
            // fan closes.
            const qzsplashcontact::point& b = at((j + 1) % n);
            AppendSplashVertex(vertices, kOutlineColour, cu, cv);
            AppendSplashVertex(vertices, kOutlineColour, mapU(a.x), mapV(a.y));
            AppendSplashVertex(vertices, kOutlineColour, mapU(b.x), mapV(b.y));
        }
    }
    else if (contact.kind == qzsplashcontact::kPoints)
    {
        // One texel in map coordinates. The triangle reaches one texel to each side of the point,
        // so its legs are two texels long, and its corners run counter-clockwise like those of the
        // outline fans.
        const float t = 1.0f / float(mapWidth);
        for (uint64_t j = 0; j < n; ++j)
        {
            // Mark 0 gives red 0.5, mark 1 gives 0 and mark -1 gives 1.
            const float colour[4] = {0.5f - 0.5f * p[j].v, 0.5f, 0.0f, 1.0f};
            const float u = mapU(p[j].x);
            const float w = mapV(p[j].y);
            AppendSplashVertex(vertices, colour, u - t, w - t);
            AppendSplashVertex(vertices, colour, u + t, w - t);
            AppendSplashVertex(vertices, colour, u + t, w + t);
        }
    }
}

void qzscenemodel::AddWaterSplash()
{
    // Set before the early return, so a frame without contacts still leaves the splash active.
    state.splash_active = 1;
    if (state.splash_contacts.count == 0 || !HasWaterSplash())
    {
        return;
    }
    qzrenderer* renderer = qzrenderer::GetCurrent();
    const int32_t i = splash_current_map != 0 ? 1 : 0;
    qzrenderer_framebuffer& map = splash_maps[i];
    qzrenderer_commandbuffer commands(splash_commands_names[i]);
    qzrenderer_state* ctx = nullptr;
    bool open = false;
    if (renderer != nullptr)
    {
        ctx = renderer->gl_CommandBufferBegin(renderer->GetSharedObject(), &commands, true);
        open = renderer->gl_RenderPassBegin(ctx, &map, 0, false, false, false, kSplashRest, map.viewport,
                                            "water_splash_add");
        if (open)
        {
            qzmatrix4d projection;
            renderer->SetOrthographicProjection(projection, ctx, 0.0, 1.0, 0.0, 1.0, -1.0, 1.0);
            if (ctx != nullptr)
            {
                ctx->SetModelviewMatrix(qzmatrix4d());
            }
            SetSplashDrawState(*renderer, ctx);
        }
    }
    // Runs even when no pass could be opened: contacts are then marked as drawn without a picture,
    // so they do not pile up for a later frame.
    for (qzsplashcontact& contact : state.splash_contacts)
    {
        if (contact.pending == 0)
        {
            continue;
        }
        contact.pending = 0;
        if (contact.kind == qzsplashcontact::kOutline || contact.kind == qzsplashcontact::kPoints)
        {
            ++splash_contacts_drawn;
        }
        // One list serves all contacts in turn; without the clear each draw would repeat the
        // contacts before it.
        splash_vertices.Clear();
        AppendSplashContact(contact, splash_area_centre.x, splash_area_centre.y, splash_area_size, map.width,
                            splash_vertices);
        if (open && splash_vertices.count != 0)
        {
            renderer->gl_DrawStreamedLayout1(ctx, splash_vcolor_shader, kSplashTriangleList, splash_vertices);
        }
    }
    if (open)
    {
        renderer->gl_RenderPassEnd(ctx);
    }
    if (renderer != nullptr)
    {
        renderer->gl_CommandBufferEnd(ctx, 0);
    }
}

void qzscenemodel::IntegrateWaterSplash(double now)
{
    if (!HasWaterSplash())
    {
        return;
    }
    const double dt = ClampSplashStep(now, splash_last_time);
    splash_last_time = now;
    const int32_t old = splash_current_map != 0 ? 1 : 0;
    // The map just drawn into becomes the source and the other the target. A texture must not be
    // read while it is being rendered to, which is why there are two.
    splash_current_map = uint8_t(1 - old);
    qzrenderer_framebuffer& current = splash_maps[splash_current_map];
    // Metres per texel; 0 for a map without width, which makes FollowSplashCentre keep the centre
    // where it is.
    const double texel = current.width > 0 ? splash_area_size / double(current.width) : 0.0;
    splash_area_centre.x = FollowSplashCentre(splash_area_centre.x, state.position.x, texel);
    splash_area_centre.y = FollowSplashCentre(splash_area_centre.y, state.position.y, texel);

    qzrenderer* renderer = qzrenderer::GetCurrent();
    if (renderer == nullptr)
    {
        return;
    }
    qzrenderer_commandbuffer commands(splash_commands_names[splash_current_map]);
    qzrenderer_state* ctx = renderer->gl_CommandBufferBegin(renderer->GetSharedObject(), &commands, true);
    if (renderer->gl_RenderPassBegin(ctx, &current, 0, true, true, true, kSplashIntegrateClear, current.viewport,
                                     "water_splash_integrate"))
    {
        SetSplashDrawState(*renderer, ctx);
        // Turns velocity into the share of the area travelled in this step: 5 m/s for 0.02 s over
        // a 20 m area is 0.005 of the map's width.
        const double scale = dt / splash_area_size;
        qzxglshader_uniformwriter(splash_integrate_shader)
            .Vec2(0, qzvector2d{double(float(state.velocity.x * scale)), double(float(state.velocity.y * scale))});
        qzxgltexture_set previous;
        previous.Add(0, splash_maps[old].GetColorTexture());
        splash_integrate_shader.ApplyTextures(nullptr, previous);
        renderer->gl_DrawMesh(ctx, splash_integrate_shader, splash_quad, 0, 0);
        renderer->gl_RenderPassEnd(ctx);
    }
    // Pairs with the begin above even when the render pass did not open.
    renderer->gl_CommandBufferEnd(ctx, 0);
}
