/*
 * Records one displayed frame and hands it to the renderer. Render first settles the window layout
 * and the list of views, then the sun and haze, then records the headset's eyes and the desktop
 * views, lays the GUI over the result and at last replays all records in a fixed order. The steps
 * share state, so their order matters: pass_flags is set before the first pass, and each pilot's
 * cube map countdown is set by the lighting, read by the passes and lowered after them. What the
 * views drew into their stages reaches the window in Compose.
 */
#include "sim/qzsim_framerender.h"

#include "core/memory/qzmemory.h"
#include "core/numerics/qzsim_timedifference.h"
#include "core/strings/qzlocalizedtext.h"
#include "core/strings/qzstring_u8.h"
#include "core/threads/qzsystimer.h"
#include "graphics/procedural/smokegraphics.h"
#include "renderer/qzcamera.h"
#include "renderer/qzrenderer.h"
#include "renderer/qzrenderer_commandbuffer.h"
#include "renderer/qzrenderer_state.h"
#include "scene/lights/qzscene_hdr.h"
#include "scene/lights/qzscene_shadow.h"
#include "scene/models/qzscenemodel.h"
#include "scene/qzscene.h"
#include "scene/sky/qzscene_sky.h"
#include "scene/sky/qzscene_sunblend.h"
#include "shell/rcsim_vrholder.h"
#include "sim/qzsim_frame.h"
#include "sim/qzsim_main.h"
#include "sim/qzsim_players.h"
#include "sim/qzsim_renderhost.h"
#include "sim/qzsim_startup.h"
#include "sim/qzsim_testswitch.h"
#include "sim/qzsim_vreyes.h"
#include "sim/qzsimplayer.h"
#include "sim/settings/qzsettings_simulator.h"
#include "sim/settings/qzsim_settings.h"
#include "sim/views/qzsimscreenview.h"
#include "world/qzscenery.h"
#include "world/qzsim_scenery.h"
#include "xgl/textures/qzrenderer_font.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

QZ_LOCALIZED_TEXT(s_FpsTooLow, "sim", "TextWarningFPSTooLow", "Warning! FPS too low: ");
QZ_LOCALIZED_TEXT(s_VrHint1, "sim", "TextVRHint1", "Instructions for using VR");
QZ_LOCALIZED_TEXT(s_VrHint2, "sim", "TextVRHint2", "Press 'P' or ESCAPE to begin/stop simulation.");
QZ_LOCALIZED_TEXT(s_VrHint3, "sim", "TextVRHint3", "You may also press a mouse button to stop simulation.");
QZ_LOCALIZED_TEXT(s_VrHint4, "sim", "TextVRHint4", "Press RETURN during simulation to recenter VR view.");

namespace
{
constexpr float kClearBlack[4] = {0.0f, 0.0f, 0.0f, 1.0f};
constexpr float kShadow[4] = {0.0f, 0.0f, 0.0f, 0.4f};
constexpr uint8_t kTriangles = 1;
constexpr uint8_t kCullNone = 0;
constexpr uint8_t kDepthLess = 0;
constexpr uint32_t kOrderScene = 13;
constexpr uint32_t kOrder2d = 10;
constexpr uint32_t kOrderAll = 1;
constexpr uint32_t kOrderVr = 15;
// One character's width is taken from this glyph wherever the frame-rate text is measured, which
// holds because the font is monospaced.
constexpr int32_t kHashCode = '#';

// The order in which "cb_all" replays the frame's records.
constexpr int32_t kReplayOrder[] = {
    qzsim_main::kMmrr,         qzsim_main::kCubeMaps,       qzsim_main::kCameraView, qzsim_main::kShadowMaps,
    qzsim_main::kLightCulling, qzsim_main::kSceneRendering, qzsim_main::k2d,         qzsim_main::kVr};

// A scene model of the scene by its ID; null for a negative ID or one the scene does not hold.
qzscenemodel* FindModelInScene(const qzscene* scene, int32_t id)
{
    return scene != nullptr ? scene->FindModel(id) : nullptr;
}

// The flying pilot of a slot with an aircraft in the scene, else null.
qzsimplayer* GetFlyingPilot(const qzscene* scene, int32_t slot, qzscenemodel** aircraft)
{
    // The slot is checked against the active count first, so with one active pilot slot 1 gives
    // null without asking for that player.
    qzsimplayer* pilot = slot < qzsim::GetActivePlayerCount() ? qzsim::GetPlayer(slot) : nullptr;
    qzscenemodel* model = pilot != nullptr ? FindModelInScene(scene, pilot->GetAircraftId()) : nullptr;
    // Written even when no model was found, so the caller's pointer does not keep an old value.
    if (aircraft != nullptr)
    {
        *aircraft = model;
    }
    return model != nullptr ? pilot : nullptr;
}

// Starts recording into one of the frame's records; the caller must close it with
// gl_CommandBufferEnd. The last argument is true when the record has no command list, the same
// test by which Submit leaves a record out of the replay. The two tests must stay in step, or
// commands would run twice or not at all.
qzrenderer_state* BeginRecord(qzrenderer& renderer, qzsim_main& main, int32_t index)
{
    qzrenderer_commandbuffer* record = main.records[index].buffer.get();
    return renderer.gl_CommandBufferBegin(renderer.GetSharedObject(), record,
                                          record == nullptr || record->deferred == nullptr);
}
} // namespace

qzsim_framerender& qzsim_framerender::Get()
{
    static qzsim_framerender s_Instance;
    return s_Instance;
}

// Without an installed host every caller gets one shared default object, so the code here uses the
// result without a null test.
qzsim_renderhost& qzsim_framerender::Host() const
{
    static qzsim_renderhost s_Absent;
    return m_Host != nullptr ? *m_Host : s_Absent;
}

// Makes the next UpdateLayout report a change even if the window kept its size, which in turn
// makes UpdateViewList rebuild every view.
void qzsim_framerender::ResetLayout()
{
    m_LaidOut = false;
}

uint64_t qzsim_framerender::ComputePassFlags(bool photoScenery, bool physicsInfo, bool lensFlare)
{
    uint64_t flags = photoScenery ? kPassFlagsPhoto : kPassFlags;
    if (physicsInfo)
    {
        flags |= kPassPhysicsInfo;
    }
    if (lensFlare)
    {
        flags |= kPassLensFlare;
    }
    return flags;
}

// Chooses wording, colour and left edge from the unrounded rate: green from 30, yellow from 25 up
// to 30, else the red warning. The digits are rounded, so 29.7 shows as "FPS 30" in yellow. A rate
// that is not a number fails the first comparison and gets the warning. In a window 1920 wide with
// characters 10 wide, the normal text starts at 1916 - 70 = 1846, and one character further left
// above 999 to make room for a fourth digit.
qzsim_framerender::frame_rate_text qzsim_framerender::ChooseFrameRateText(double rate, float hashWidth,
                                                                          int32_t windowWidth)
{
    frame_rate_text result;
    char digits[64];
    std::snprintf(digits, sizeof digits, "%.0f", rate);
    const qzstring number = qzstring::ConstructFromChars(sizeof digits, digits);
    const float right = static_cast<float>(windowWidth) - 4.0f;
    if (rate >= 25.0)
    {
        const bool good = rate >= 30.0;
        const float colour[4] = {good ? 0.0f : 1.0f, 1.0f, 0.0f, 1.0f};
        std::copy(colour, colour + 4, result.colour);
        result.text = qzstring("FPS ").Concat(number);
        result.x = right - 7.0f * hashWidth - (rate > 999.0 ? hashWidth : 0.0f);
    }
    else
    {
        const float colour[4] = {1.0f, 0.0f, 0.0f, 1.0f};
        std::copy(colour, colour + 4, result.colour);
        result.text = s_FpsTooLow.GetText().Concat(number);
        // The font is monospaced: the text's own width keeps its number on screen, also in a longer language.
        const float width = std::max(21.0f, static_cast<float>(result.text.GetLength())) * hashWidth;
        // The English warning with "24" has 24 characters: at 10 each in a window 1920 wide it
        // starts at 1916 - 240 = 1676. In a window too narrow for it the start stops at 4, so the
        // beginning of the text stays visible rather than its end.
        result.x = std::max(4.0f, right - width);
    }
    return result;
}

// Steps 3, 2, 1, 0 and stays at 0. Any value outside 1 to 3 also becomes 0, so a stray number
// cannot start a countdown that the passes would act on.
int32_t qzsim_framerender::CountDownCubeMap(int32_t value)
{
    return value >= 1 && value <= 3 ? value - 1 : 0;
}

// Turns the time of day, a fraction of the day, into hours on one fixed date, so the sun's path
// depends on the hour alone. 0.5 gives 11.9995 h and 1 gives 23.999 h, still the same day; a
// negative value becomes 0 and a value such as 2 is held just below 24.
qz_time_utc qzsim_framerender::ComputeSunDate(double timeOfDay)
{
    qz_time_utc date;
    date.time_year = 2011;
    date.time_month = 9;
    date.time_day = 7;
    // Not a number fails every comparison, so it is caught before the clamp and counts as midnight.
    const double hours = std::isnan(timeOfDay) ? 0.0 : timeOfDay * 23.999;
    date.time_hours = std::clamp(hours, 0.0, 23.999999999);
    return date;
}

// Returns the seconds this call took on the calling thread and keeps them in render_time. Without
// a current main object or renderer nothing is drawn, but the time is still measured and returned.
double qzsim_framerender::Render(double time, double frameTime, rcsim_vrholder* vr)
{
    const double start = qzsystimer::GetTime();
    qzsim_main* main = qzsim_main::GetCurrent();
    qzrenderer* renderer = qzrenderer::GetCurrent();
    if (main != nullptr && renderer != nullptr)
    {
        // Compose reads this later in the same frame to decide on the VR hints, so a null must be
        // stored too, or the last headset would linger.
        main->vr = vr;
        qzsim_renderhost& host = Host();
        int32_t width = 0;
        int32_t height = 0;
        host.GetWindowSize(width, height);
        const double scale = host.GetContentScale();
        qzscene* scene = qzscene::GetCurrent();
        qzsim_frame& frame = qzsim_frame::Get();

        // Layout first: the views' stages decide the aspect every camera below is built with.
        const bool layoutChanged = UpdateLayout(*main, width, height, scale);
        const bool targetsMade = UpdateViewList(*main, layoutChanged, width, height, scale);
        for (const std::unique_ptr<qzsimscreenview>& view : main->views)
        {
            if (view->HasStage() && view->pilot != nullptr)
            {
                // Uses the physics time of the frame rather than frameTime, so the views advance
                // with the simulation. This must come before any BuildCamera below.
                view->pilot->UpdateViews(frame.physics_time, view->stage->GetAspect());
            }
        }
        // Settled once, so the eyes, the desktop views and the maps they use all work with the
        // same flags within a frame.
        pass_flags = ComputePassFlags(qzsim::IsPhotoScenery(), host.ShowsPhysicsInfo(), host.ShowsLensFlare());
        // Before this frame's depth maps are drawn; a scene whose shadows were never set up waits for its start-up.
        if (scene != nullptr && scene->shadow != nullptr && scene->shadow_split_count >= 0 &&
            qzsim::TakeShadowInitRequest())
        {
            // The condition asks for the request last, so a scene that is not ready leaves it
            // untaken. The split count is known not to be negative here, so the cast keeps its
            // value.
            scene->shadow->Init(uint32_t(scene->shadow_split_count), scene->shadow_map_size);
        }
        // The sun and the haze are set before any pass, since the shadow, cube and water maps all light with them.
        UpdateLighting(scene);
        // In the headset the desktop shows the eyes' mirror, unless the native view is asked for or the flight
        // is paused. The sky impostor follows one camera a frame: the desktop's when it draws.
        const bool desktopViews = vr == nullptr || host.RendersNativeViewInVr() || qzsim_frame::Get().paused;
        RecordVrEyes(*main, *renderer, scene, time, frameTime, vr, !desktopViews);
        // With a headset and a paused flight both this and the eyes are recorded. The eyes are
        // recorded first, but kReplayOrder runs the scene record before theirs.
        if (desktopViews)
        {
            RecordViews(*main, *renderer, scene, time, frameTime);
        }
        // The countdown runs after the passes, so a map set to 3 by the lighting is drawn in the second frame
        // from now, once the sky has settled.
        CountDownCubeMaps(scene);
        if (host.GetScreenshotRequest() == 1 && !main->views.empty() && main->views[0]->HasStage())
        {
            // Reads the first view's own target. The GUI is drawn into the 2D scene's pass
            // instead, so it is not in this picture.
            host.SaveScreenshot(main->views[0]->stage->GetTarget(), "nogui");
        }
        host.RunGuiPreDraw();
        Compose(*main, *renderer, width, height);
        Submit(*main, *renderer);
        if (targetsMade)
        {
            // The new views' targets were made through screen-sized zero-filled upload copies.
            qzmemory_ReturnFreePages();
        }
    }
    render_time = qzsystimer::GetTime() - start;
    return render_time;
}

// Compares the window with the size and scale of the last layout and does nothing when all three
// match. A true result makes UpdateViewList rebuild the views, so the two must be called in this
// order and the result passed on. m_LaidOut makes the first call count as a change whatever the
// size.
bool qzsim_framerender::UpdateLayout(qzsim_main& main, int32_t width, int32_t height, double scale)
{
    if (m_LaidOut && width == m_LayoutWidth && height == m_LayoutHeight && scale == m_LayoutScale)
    {
        return false;
    }
    Host().SetGuiScreenRect(0, 0, width, height);
    if (main.scene_2d)
    {
        main.scene_2d->Resize(width, height);
    }
    m_LaidOut = true;
    m_LayoutWidth = width;
    m_LayoutHeight = height;
    m_LayoutScale = scale;
    return true;
}

// Keeps the present views while their count, the split mode and the layout are unchanged, else
// replaces them all and returns true. The mode is compared as well as the count because every
// non-zero mode has two views, while the regions are computed from the mode.
bool qzsim_framerender::UpdateViewList(qzsim_main& main, bool layoutChanged, int32_t width, int32_t height,
                                       double scale)
{
    const int32_t splitMode = qzsim::GetSettings().splitscreen;
    const uint64_t count = splitMode != 0 ? 2 : 1;
    if (main.views.size() == count && main.split_mode == splitMode && !layoutChanged)
    {
        return false;
    }
    main.split_mode = splitMode;
    // The old views are destroyed here, before the new ones are built, so no pointer to a view may
    // be kept across this call.
    main.views.clear();
    main.views.reserve(count);
    const bool twoPilots = qzsim::GetActivePlayerCount() == 2;
    for (uint64_t i = 0; i < count; ++i)
    {
        std::unique_ptr<qzsimscreenview> view(new (std::nothrow) qzsimscreenview());
        if (!view)
        {
            // A view that could not be allocated is left out. The list is then shorter than count,
            // which makes the next frame try again.
            continue;
        }
        const int32_t index = static_cast<int32_t>(i);
        const qzrenderer_rect region = qzsimscreenview::ComputeRegion(splitMode, index, width, height);
        // With two active pilots view 0 follows pilot 0 and view 1 pilot 1; otherwise both halves
        // of a split screen follow pilot 0.
        view->Build(qzsim::GetPlayer(twoPilots ? index : 0), region, width, height, scale, main.hdr_option);
        main.views.push_back(std::move(view));
    }
    return true;
}

// Carries the settings over to the scene each frame, but moves the sun only when the haze or the
// time of day changed or the scenery asked for it. Moving the sun, or a date far enough from the
// one the reflections were last made for, restarts both pilots' cube map countdowns. Without a
// scenery only the haze is set.
void qzsim_framerender::UpdateLighting(qzscene* scene)
{
    if (scene == nullptr)
    {
        return;
    }
    const qzsettings_simulator& settings = qzsim::GetSettings();
    const double visibility = settings.conditions.visibility;
    const bool hazeChanged = visibility != scene->last_visibility;
    scene->last_visibility = visibility;
    if (scene->sky != nullptr)
    {
        // Visibility 0.125 has the root 0.5 and so an overcast of 0.5; full visibility gives an
        // overcast of 0. Not a number is replaced first, since std::clamp would let it through.
        const double root = std::cbrt(std::clamp(std::isnan(visibility) ? 0.0 : visibility, 0.0, 1.0));
        scene->sky->visibility_root = root;
        scene->sky->overcast = std::clamp(1.0 - root, 0.0, 1.0);
    }
    qzscenery* scenery = qzsim::GetScenery();
    if (scenery == nullptr)
    {
        return;
    }
    if (scene->sunblend != nullptr)
    {
        const double backlight = scenery->sun_backlight_strength;
        scene->sunblend->intensity = std::isnan(backlight) ? 0.0 : std::clamp(backlight, 0.0, 1.0);
    }
    const double timeOfDay = settings.time_of_day;
    const qz_time_utc date = ComputeSunDate(timeOfDay);
    // A sky placed elsewhere (a scenery load lights its own) still moves the reflections on once the date has.
    bool cubeMapsDue = m_CubeMapDated && qzsim::TimeDifference(date, m_CubeMapDate) > kCubeMapDateStep;
    if (hazeChanged || timeOfDay != scenery->GetSunTime() || scenery->GetSunUpdateFlag())
    {
        scenery->SetSunTime(timeOfDay);
        scene->UpdateSunAndMoon(date, kLongitude, kLatitude);
        // Cleared once the sun has been moved, so that one request causes one update rather than
        // one in every frame.
        scenery->SetSunUpdateFlag(false);
        cubeMapsDue = true;
    }
    if (!cubeMapsDue)
    {
        return;
    }
    // The date is kept only when the reflections are renewed, not every frame. Small changes
    // therefore add up against it until they exceed the step.
    m_CubeMapDate = date;
    m_CubeMapDated = true;
    for (int32_t slot = 0; slot < 2; ++slot)
    {
        if (qzsimplayer* pilot = GetFlyingPilot(scene, slot, nullptr))
        {
            // Starting again at each change keeps the countdown from reaching 1, so while the time
            // of day is being moved in every frame no cube map is drawn; it follows once the time
            // rests.
            pilot->SetCubeMapCountdown(kCubeMapDelay);
        }
    }
}

// Records both eyes of pilot 0 into one record. The depth maps, the cube map and the sky impostor
// are made once, from the camera built for eye 0, and serve both eyes; the water images and the
// scene itself are drawn for each eye with its own camera. Nothing is recorded without a headset
// or a pilot.
void qzsim_framerender::RecordVrEyes(qzsim_main& main, qzrenderer& renderer, qzscene* scene, double time,
                                     double frameTime, rcsim_vrholder* vr, bool drawsImpostor)
{
    if (vr == nullptr)
    {
        return;
    }
    // Comes before the pilot test and before any camera is built from the holder, so the headset's
    // frame begins even when there is nobody to draw for.
    vr->BeginFrame(time, frameTime);
    qzsimplayer* pilot = qzsim::GetPlayer(0);
    if (pilot == nullptr)
    {
        return;
    }
    const bool photo = qzsim::IsPhotoScenery();
    const int32_t sphereIndex = pilot->GetViewerPositionIndex();
    const double simulationTime = qzsim_frame::Get().simulation_time;
    qzcamera camera = pilot->BuildCamera(vr, 0, photo);
    if (scene != nullptr)
    {
        scene->PreRender(camera, simulationTime, pass_flags, sphereIndex);
    }
    qzrenderer_state* ctx = BeginRecord(renderer, main, qzsim_main::kVr);
    qzscenemodel* aircraft = FindModelInScene(scene, pilot->GetAircraftId());
    if (scene != nullptr)
    {
        camera = pilot->BuildCamera(vr, 0, photo);
        scene->DepthmapSetupSplits(camera, pass_flags);
        if (scene->shadow != nullptr && scene->lights.count != 0)
        {
            scene->RenderDepthmap(scene->shadow, ctx, camera, pass_flags, scene->shadow_single_map, scene->trees,
                                  scene->photo_sphere_count);
        }
        // The map is drawn at the value 1 alone. CountDownCubeMaps lowers it to 0 after the
        // passes, so one countdown leads to one frame of drawing. An aircraft without a cube map
        // object is passed over.
        if (aircraft != nullptr && pilot->GetCubeMapCountdown() == 1 && aircraft->cube_map.GetObject() != nullptr)
        {
            scene->RenderCubeMaps(ctx, aircraft->cube_map, aircraft->state.position);
            ++cube_map_renders;
        }
        if (drawsImpostor)
        {
            scene->RenderSkyImpostor(ctx, camera, pass_flags, int32_t(vr->GetEyeRenderTarget(0).height));
            // The eyes ask by their own positions (ComposesSky).
            scene->sky_impostor_ready = false;
        }
    }
    const double enlargement = Host().GetVrModelEnlargement();
    const bool fixedView = pilot->GetActiveView() == &pilot->GetFixedView();
    static constexpr const char* kEyePasses[2] = {"vr_eye_left", "vr_eye_right"};
    // Cameras count the eyes as 1 and 2, with 0 the shared camera above, while render targets and
    // pass names are indexed from 0; hence eye - 1.
    for (int32_t eye = 1; eye <= 2; ++eye)
    {
        const qzrenderer_framebuffer& target = vr->GetEyeRenderTarget(eye - 1);
        qzcamera eyeCamera = pilot->BuildCamera(vr, eye, photo);
        if (scene != nullptr)
        {
            scene->RenderWaterReflectionRefraction(ctx, eyeCamera, pass_flags, sphereIndex);
        }
        // The holder hands its targets out read-only; the pass only draws into the one it owns.
        if (target.GetObject() == nullptr ||
            !renderer.gl_RenderPassBegin(ctx, const_cast<qzrenderer_framebuffer*>(&target), 0, true, true, true,
                                         kClearBlack, target.viewport, kEyePasses[eye - 1]))
        {
            // Skips this eye but not the other. It must not return, because the record still has
            // to be ended below, and it must not reach gl_RenderPassEnd, as no pass has begun.
            continue;
        }
        if (aircraft != nullptr)
        {
            // A factor of 1 with a zero centre leaves the model at its own size. That stays so
            // unless the enlargement setting is above 0.01 and the pilot looks from the fixed
            // view.
            double k = 1.0;
            double seen[3] = {0.0, 0.0, 0.0};
            if (enlargement > 0.01 && fixedView)
            {
                const qzvector3d& p = aircraft->state.position;
                const double dx = p.x - eyeCamera.position.x;
                const double dy = p.y - eyeCamera.position.y;
                const double dz = p.z - eyeCamera.position.z;
                k = qzsim_vreyes::ComputeEnlargement(enlargement, std::sqrt(dx * dx + dy * dy + dz * dz),
                                                     aircraft->radius);
                for (int row = 0; row < 3; ++row)
                {
                    // The aircraft's position taken into the eye's space, row by row with the
                    // shift in column 3. For a position (1, 2, 3) and a view that only shifts by
                    // (0, 0, -10) the result is (1, 2, -7).
                    seen[row] = eyeCamera.view.Get(row, 0) * p.x + eyeCamera.view.Get(row, 1) * p.y +
                                eyeCamera.view.Get(row, 2) * p.z + eyeCamera.view.Get(row, 3);
                }
            }
            // These values live on the model and are shared by all views, so each eye must write
            // them before its Draw. RecordViews sets them back to plain size for the desktop in
            // the same way.
            aircraft->view_values[0] = seen[0];
            aircraft->view_values[1] = seen[1];
            aircraft->view_values[2] = seen[2];
            aircraft->view_values[3] = k;
        }
        if (scene != nullptr)
        {
            scene->Draw(ctx, eyeCamera, pass_flags, time, frameTime,
                        qzscene_viewinfo{1, sphereIndex, std::max(int32_t(target.height), 1)});
        }
        renderer.gl_RenderPassEnd(ctx);
    }
    renderer.gl_CommandBufferEnd(ctx, kOrderVr);
}

// Records every desktop view into one record, one view after the other. Each prepares its depth
// maps, water, impostor and clouds with its own camera, then draws into its stage and runs the
// post-processing. Since the views share the scene's single set of these images, preparing all
// views first and drawing afterwards would leave the earlier ones with the images of the last.
void qzsim_framerender::RecordViews(qzsim_main& main, qzrenderer& renderer, qzscene* scene, double time,
                                    double frameTime)
{
    qzrenderer_state* ctx = BeginRecord(renderer, main, qzsim_main::kSceneRendering);
    const bool windField = qzsim::GetSettings().show_windfield;
    bool smokeViewer = false;
    for (const std::unique_ptr<qzsimscreenview>& view : main.views)
    {
        qzsimplayer* pilot = view->pilot;
        if (!view->HasStage() || pilot == nullptr)
        {
            continue;
        }
        qzcamera camera = pilot->BuildCamera();
        if (!smokeViewer)
        {
            // The first view's camera bounds what the smoke trails may cover of it from the next frame on.
            smokegraphics_SetViewer(camera.position, camera.orthographic ? 0.0 : camera.window_height);
            smokeViewer = true;
        }
        const int32_t sphereIndex = pilot->GetViewerPositionIndex();
        qzscenemodel* aircraft = FindModelInScene(scene, pilot->GetAircraftId());
        if (scene != nullptr)
        {
            scene->PreRender(camera, qzsim_frame::Get().simulation_time, pass_flags, sphereIndex);
            scene->DepthmapSetupSplits(camera, pass_flags);
            // Without a light nothing casts a shadow.
            if (scene->shadow != nullptr && scene->lights.count != 0)
            {
                scene->RenderDepthmap(scene->shadow, ctx, camera, pass_flags, scene->shadow_single_map, scene->trees,
                                      scene->photo_sphere_count);
            }
            if (aircraft != nullptr && pilot->GetCubeMapCountdown() == 1 && aircraft->cube_map.GetObject() != nullptr)
            {
                scene->RenderCubeMaps(ctx, aircraft->cube_map, aircraft->state.position);
                ++cube_map_renders;
            }
            scene->RenderWaterReflectionRefraction(ctx, camera, pass_flags, sphereIndex);
            scene->RenderSkyImpostor(ctx, camera, pass_flags, view->stage->GetHeight());
            scene->RenderCloudImage(ctx, camera, pass_flags, view->stage->GetWidth(), view->stage->GetHeight());
        }
        qzrenderer_framebuffer& target = view->stage->GetTarget();
        if (target.GetObject() != nullptr && renderer.gl_RenderPassBegin(ctx, &target, 0, true, true, true, kClearBlack,
                                                                         view->stage->GetViewport(), "simulator"))
        {
            if (aircraft != nullptr)
            {
                // The desktop views show the model at its own size; only the VR eyes enlarge it.
                aircraft->view_values[0] = 0.0;
                aircraft->view_values[1] = 0.0;
                aircraft->view_values[2] = 0.0;
                aircraft->view_values[3] = 1.0;
            }
            if (scene != nullptr)
            {
                scene->Draw(ctx, camera, pass_flags, time, frameTime, qzscene_viewinfo{1, sphereIndex});
                if (windField)
                {
                    Host().DrawWindField(ctx, camera, scene->time.load());
                }
            }
            Host().DrawViewOverlays(ctx, target, pilot, camera);
            renderer.gl_RenderPassEnd(ctx);
            // Reached only when the pass did begin, so a view that could not be drawn is not
            // reported.
            if (pilot->GetSlot() == 0)
            {
                qzsim_testswitch::Get().NoteViewDrawn();
            }
        }
        if (scene != nullptr)
        {
            // The cloud image and the impostor's verdict belong to this view alone, even when its pass could not
            // begin.
            scene->cloud_image_ready = false;
            scene->sky_impostor_ready = false;
        }
        // Follows the end of the pass but stays in the scene record, which is replayed before the
        // 2D record that presents the stage.
        view->stage->RenderPostProcess(ctx);
    }
    renderer.gl_CommandBufferEnd(ctx, kOrderScene);
}

// Lowers each flying pilot's countdown once a frame. Doing it inside the view loop would count a
// pilot shown in both halves of a split screen twice and skip a step.
void qzsim_framerender::CountDownCubeMaps(qzscene* scene)
{
    for (int32_t slot = 0; slot < 2; ++slot)
    {
        if (qzsimplayer* pilot = GetFlyingPilot(scene, slot, nullptr))
        {
            pilot->SetCubeMapCountdown(CountDownCubeMap(pilot->GetCubeMapCountdown()));
        }
    }
}

// Builds the window's picture from back to front: the views, the VR hints while paused, the frame
// rate, then the GUI. Without a 2D scene or with an empty window the record is still begun and
// ended, just with nothing in it.
void qzsim_framerender::Compose(qzsim_main& main, qzrenderer& renderer, int32_t width, int32_t height)
{
    qzrenderer_state* ctx = BeginRecord(renderer, main, qzsim_main::k2d);
    if (main.scene_2d && width > 0 && height > 0)
    {
        // A software rasteriser pays a full-screen draw for the view's image; a copy costs a fraction of it.
        const bool copied = CopyViewImage(main, renderer, width, height);
        // The copy has to be made before this pass begins, and copied tells the pass about it;
        // clearing to black at this point would wipe the image out.
        const qzmatrix4d projection = main.scene_2d->BeginPass(ctx, width, height, kClearBlack, copied);
        for (const std::unique_ptr<qzsimscreenview>& view : main.views)
        {
            if (view->HasStage() && !copied)
            {
                view->stage->Present(ctx, &view->quad);
            }
        }
        if (main.vr != nullptr && qzsim_frame::Get().paused)
        {
            DrawVrHints(main, renderer, ctx, width);
        }
        // The frame-rate text lies under the GUI: a window in the screen's corner (a picker's Load and Cancel, the
        // transmitter's mode) covers it rather than it the window's controls. Nothing is drawn over the windows.
        m_GuiOverlays.clear();
        if (Host().ShowsFrameRate())
        {
            // The GUI is drawn after this, so the text is not noted in m_GuiOverlays, which stays
            // empty for the frame.
            DrawFrameRate(main, renderer, ctx, width, false);
        }
        Host().RenderGui(ctx, projection, main.scene_2d->framebuffer.viewport);
        renderer.gl_RenderPassEnd(ctx);
    }
    renderer.gl_CommandBufferEnd(ctx, kOrder2d);
}

// Copies the view's image straight into the composition when that gives the same picture as
// drawing it: one view that covers the whole window, both targets exactly the window's size, and a
// renderer whose origin is not at the top left. In all other cases it returns false without
// touching anything, and Compose presents each view as a quad.
bool qzsim_framerender::CopyViewImage(qzsim_main& main, qzrenderer& renderer, int32_t width, int32_t height)
{
    if (main.views.size() != 1 || !main.views[0]->HasStage() || !main.scene_2d || renderer.gl_HasTopLeftOrigin())
    {
        return false;
    }
    const qzsimscreenview& view = *main.views[0];
    qzrenderer_framebuffer& image = view.stage->GetTarget();
    qzrenderer_framebuffer& composition = main.scene_2d->framebuffer;
    // The casts to unsigned cannot wrap, as Compose calls this only with a width and height above
    // 0.
    const auto fills = [width, height](const qzrenderer_framebuffer& target)
    { return target.GetObject() != nullptr && target.width == uint32_t(width) && target.height == uint32_t(height); };
    if (!fills(image) || !fills(composition) || view.region.x != 0 || view.region.y != 0 ||
        view.region.width != width || view.region.height != height)
    {
        return false;
    }
    // Used for both source and destination, so pixels are copied one to one without scaling.
    const int32_t corners[4] = {0, 0, width, height};
    renderer.gl_FramebufferBlit(image, -1, composition, -1, corners, corners, false);
    return true;
}

// Fills the font's shared vertex and index lists with the text and its shadow, then draws them in
// one call. Without a loaded font texture it draws nothing. With overGui it also notes the text
// and the rectangle it covers in m_GuiOverlays.
void qzsim_framerender::DrawFrameRate(qzsim_main& main, qzrenderer& renderer, qzrenderer_state* ctx, int32_t width,
                                      bool overGui)
{
    qzrenderer_font* font = main.font_big.get();
    if (font == nullptr || font->GetTexture().IsEmpty())
    {
        return;
    }
    const qzlist<qzxfont_glyph>& glyphs = font->GetGlyphs();
    // The character '#' has the code 35, so the list must hold at least 36 glyphs before it may be
    // read there.
    const float hashWidth = glyphs.GetCount() > kHashCode ? static_cast<float>(glyphs[kHashCode].width) : 0.0f;
    const frame_rate_text text = ChooseFrameRateText(qzsim_frame::Get().frame_rate, hashWidth, width);
    if (ctx != nullptr)
    {
        ctx->SetModelviewMatrix(qzmatrix4d());
    }
    // Flat text has no side to hide, and the back ends see the y-up glyph quads with opposite windings.
    renderer.gl_PipelineStateSetParts(ctx, qzrenderer_blendstate::Alpha(), kCullNone, true, true, kDepthLess);
    qzlist<qzrenderer_vertex4>& vertices = qzrenderer_font::GetGlyphVertices();
    qzlist<uint16_t>& indices = qzrenderer_font::GetGlyphIndices();
    vertices.Clear();
    indices.Clear();
    font->AddTextWithShadow(text.x, 0.0f, text.text, text.colour, kShadow);
    if (overGui && vertices.GetCount() > 0)
    {
        // Starts from the first vertex, which exists because the count was checked. The rectangle
        // grows over all vertices, so it includes the shadow.
        float x0 = vertices[0].position[0];
        float y0 = vertices[0].position[1];
        float x1 = x0;
        float y1 = y0;
        for (const qzrenderer_vertex4& v : vertices)
        {
            x0 = std::min(x0, v.position[0]);
            y0 = std::min(y0, v.position[1]);
            x1 = std::max(x1, v.position[0]);
            y1 = std::max(y1, v.position[1]);
        }
        const qzstring_u8 bytes = qzstring_u8::ConstructFromString(text.text);
        // Rounded outwards so that partly covered pixels count: a text from 1845.6 to 1903.2 gets
        // left 1845 and width 1904 - 1845 = 59.
        const int32_t left = int32_t(std::floor(x0));
        const int32_t bottom = int32_t(std::floor(y0));
        m_GuiOverlays.push_back({std::string(bytes.GetData(), bytes.GetLength()),
                                 {left, bottom, int32_t(std::ceil(x1)) - left, int32_t(std::ceil(y1)) - bottom}});
    }
    if (vertices.GetCount() > 0)
    {
        renderer.gl_DrawStreamedIndexedLayout4(ctx, font->GetShader(), kTriangles, indices, vertices);
    }
    // The lists are shared by everything that draws text this way, so they are left empty as well
    // as emptied before use; otherwise this text could be drawn again with the next.
    vertices.Clear();
    indices.Clear();
}

// Draws four centred lines with the same shared glyph lists as DrawFrameRate, in one call after
// all lines have been added. Compose calls it only with a headset and a paused flight.
void qzsim_framerender::DrawVrHints(qzsim_main& main, qzrenderer& renderer, qzrenderer_state* ctx, int32_t width)
{
    qzrenderer_font* font = main.font_big.get();
    if (font == nullptr || font->GetTexture().IsEmpty())
    {
        return;
    }
    if (ctx != nullptr)
    {
        ctx->SetModelviewMatrix(qzmatrix4d());
    }
    renderer.gl_PipelineStateSetParts(ctx, qzrenderer_blendstate::Alpha(), kCullNone, true, true, kDepthLess);
    qzlist<qzrenderer_vertex4>& vertices = qzrenderer_font::GetGlyphVertices();
    qzlist<uint16_t>& indices = qzrenderer_font::GetGlyphIndices();
    vertices.Clear();
    indices.Clear();
    const qzstring lines[4] = {s_VrHint1.GetText(), s_VrHint2.GetText(), s_VrHint3.GetText(), s_VrHint4.GetText()};
    const qzlist<qzxfont_glyph>& glyphs = font->GetGlyphs();
    const float lineHeight = static_cast<float>(font->height);
    constexpr float kGreen[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    for (int32_t i = 0; i < 4; ++i)
    {
        float textWidth = 0.0f;
        for (uint64_t c = 0; c < lines[i].GetLength(); ++c)
        {
            const uint32_t code = lines[i][c];
            // A character below the space or beyond the font's list adds no width, which also
            // keeps the index inside the list.
            textWidth += code >= 32 && code < glyphs.GetCount() ? static_cast<float>(glyphs[code].width) : 0.0f;
        }
        // A text 600 wide in a window 1920 wide starts at (1920 - 600) / 2 = 660.
        const float x = (static_cast<float>(width) - textWidth) * 0.5f;
        font->AddTextWithShadow(x, static_cast<float>(7 - i) * lineHeight, lines[i], kGreen, kShadow);
    }
    if (vertices.GetCount() > 0)
    {
        renderer.gl_DrawStreamedIndexedLayout4(ctx, font->GetShader(), kTriangles, indices, vertices);
    }
    vertices.Clear();
    indices.Clear();
}

// Gathers the frame into the last record: the painter's textures are uploaded first, ahead of the
// 2D record that draws the GUI, and then the other records' command lists are run. It must come
// after every other record has been ended.
void qzsim_framerender::Submit(qzsim_main& main, qzrenderer& renderer)
{
    qzrenderer_state* ctx = BeginRecord(renderer, main, qzsim_main::kAll);
    Host().UploadPainterTextures(ctx);
    // Each record that holds a command list is replayed, in this order; on a renderer without lists the
    // commands ran as they were recorded and nothing is replayed.
    for (const int32_t index : kReplayOrder)
    {
        // A record without a buffer is skipped like one without a list, so kReplayOrder may name
        // records that this renderer does not have.
        qzrenderer_commandbuffer* record = main.records[index].buffer.get();
        if (record != nullptr && record->deferred != nullptr)
        {
            renderer.gl_CommandListExecute(ctx, record->deferred.get());
        }
    }
    renderer.gl_CommandBufferEnd(ctx, kOrderAll);
}
