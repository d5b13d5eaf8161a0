/*
 * Gives the dial windows their common ground: readings from the pilot's aircraft, texture loading
 * inside the renderer's staging, and a drawing space in which the dial is one unit wide and high
 * with its origin in the middle. A window draws between BeginDialSpace and EndDialSpace, and only
 * when the former returned true. Turns pushed in between must be popped by the window itself.
 * Install connects the dial windows to the view set through factories and refresh hooks.
 */
#include "sim/gui/qzguiviewwindow_dial.h"

#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzquaterniond.h"
#include "core/numerics/qzvector3d.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_path.h"
#include "gui/base/qzgui_root.h"
#include "gui/base/qzgui_state.h"
#include "gui/base/qzguiframe.h"
#include "physics/aero/qzwindinterface.h"
#include "renderer/qzrenderer.h"
#include "scene/models/qzscenemodel.h"
#include "scene/qzscene.h"
#include "shell/qzshell_painter.h"
#include "sim/gui/qzguiviewwindow_compass.h"
#include "sim/gui/qzguiviewwindow_radar.h"
#include "sim/gui/qzguiviewwindow_speed.h"
#include "sim/gui/qzguiviewwindow_vario.h"
#include "sim/gui/qzsimgui.h"
#include "sim/gui/qzsimview.h"
#include "sim/qzsim_frame.h"
#include "sim/qzsim_groundmodel.h"
#include "sim/qzsim_main.h"
#include "sim/qzsim_placement.h"
#include "sim/qzsimplayer.h"
#include "xgl/textures/qztexturecache.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr uint32_t kDialWindFlags = 10;
constexpr double kDialWindTolerance = 0.1; // s
} // namespace

qzguiviewwindow_dial::qzguiviewwindow_dial(qzsimplayer* player, qzshell_painter* painter)
    : qzguiviewwindow(player)
    , m_Painter(painter)
{
}

void qzguiviewwindow_dial::Install()
{
    qzsimview::SetFactory(qzsimview::kCompass, &qzguiviewwindow_compass::Create);
    qzsimview::SetFactory(qzsimview::kVario, &qzguiviewwindow_vario::Create);
    qzsimview::SetFactory(qzsimview::kSpeed, &qzguiviewwindow_speed::Create);
    qzguiviewwindow_radar::Install();
    qzsimview::refresh_hooks& hooks = qzsimview::GetRefreshHooks();
    hooks.set_vario_sound = [](qzguiviewwindow* window, bool on)
    {
        // The hook may be handed any view window; one of another kind fails the cast and is left
        // alone.
        if (auto* vario = dynamic_cast<qzguiviewwindow_vario*>(window))
        {
            vario->SetSoundSwitch(on);
        }
    };
    hooks.apply_units = [](qzguiviewwindow* window)
    {
        const bool us = qzsimgui::UsesAlternateUnits();
        if (auto* vario = dynamic_cast<qzguiviewwindow_vario*>(window))
        {
            vario->ApplyUnits(us);
        }
        else if (auto* speed = dynamic_cast<qzguiviewwindow_speed*>(window))
        {
            speed->ApplyUnits(us);
        }
    };
    qzguiviewwindow_volumebutton::Skin();
}

// Returns the shell painter only when the given painter is the one the simulator itself uses.
// Otherwise the result is null, with which BeginDialSpace returns false and the dial stays blank.
qzshell_painter* qzguiviewwindow_dial::PainterFor(qzpaint* painter)
{
    const qzsim_main* main = qzsim_main::GetCurrent();
    return painter != nullptr && main != nullptr && main->GetPainter() == painter ? main->GetShellPainter() : nullptr;
}

// The size of one pixel in frame units. Both axes are divided by the viewport's width, which keeps
// squares square: 256 pixels in a viewport 1024 wide are 0.25.
float qzguiviewwindow_dial::ViewportUnit()
{
    return 1.0f / float(std::max(qzgui_Viewport.width, 1));
}

// Null for a window without pilot, a slot above 1, a negative aircraft id or no scene, so callers
// must check the result before reading from it.
qzscenemodel* qzguiviewwindow_dial::FindSceneAircraft() const
{
    const qzsimplayer* player = GetPlayer();
    if (player == nullptr || player->GetSlot() > 1 || player->GetAircraftId() < 0)
    {
        return nullptr;
    }
    const qzsim_main* main = qzsim_main::GetCurrent();
    if (main == nullptr || main->scene == nullptr)
    {
        return nullptr;
    }
    return main->scene->FindModel(player->GetAircraftId());
}

// False only while a launcher is attached and the launch has not started; an aircraft without
// launcher counts as flying at once.
bool qzguiviewwindow_dial::IsFlying(const qzscenemodel& aircraft)
{
    return aircraft.launcher_attached == 0 || aircraft.launch_started != 0;
}

double qzguiviewwindow_dial::HeightAboveGround(const qzscenemodel& aircraft)
{
    qzsim_groundmodel ground;
    ground.position = aircraft.state.position;
    ground.radius = aircraft.radius;
    return qzsim::GetHeightAboveGround(ground);
}

// Without a wind interface the wind stays zero, which gives the compass an arrow of no size.
qzvector3d qzguiviewwindow_dial::WindAt(const qzscenemodel& aircraft)
{
    qzvector3d wind{0.0, 0.0, 0.0};
    if (qzwindinterface* interface = qzwindinterface::GetCurrent())
    {
        interface->GetWind(wind, qzsim_frame::Get().simulation_time, aircraft.state.position, kDialWindFlags, -1,
                           kDialWindTolerance);
    }
    return wind;
}

// Radians from -pi to pi, measured from the x axis towards the y axis: matrix entries of 0 at (0,
// 0) and 1 at (1, 0) give pi/2. A result that is not finite becomes 0, so that it cannot spoil the
// turn matrices built from it.
double qzguiviewwindow_dial::Heading(const qzscenemodel& aircraft)
{
    // A quaternion that drifted off unit length would shear the axes.
    qzquaterniond orientation = aircraft.state.orientation;
    orientation.Normalize();
    const qzmatrix3d rotation = qzmatrix3d::FromQuaternion(orientation);
    const double heading = std::atan2(rotation.Get(1, 0), rotation.Get(0, 0));
    return std::isfinite(heading) ? heading : 0.0;
}

void qzguiviewwindow_dial::LoadDialTexture(qzshell_paintstyle& style, const char* name)
{
    style.texture = qztexturecache::LoadTexture(qzstring_path::ConstructFromChars(256, name), qztexture_loadoptions());
    // Origin and scale fit the picture exactly to the unit square around the dial's centre; a
    // style drawn at another size needs its own mapping.
    style.texture_origin[0] = -0.5f;
    style.texture_origin[1] = -0.5f;
    style.texture_scale[0] = 1.0f;
    style.texture_scale[1] = 1.0f;
}

// Textures loaded by the callback are processed before staging ends, hence the order. Without a
// renderer the callback still runs, just without staging.
void qzguiviewwindow_dial::WithStaging(const std::function<void()>& load)
{
    qzrenderer* renderer = qzrenderer::GetCurrent();
    void* shared = renderer != nullptr ? renderer->GetSharedObject() : nullptr;
    if (renderer != nullptr)
    {
        renderer->gl_StagingBuffersBegin(shared);
    }
    load();
    if (renderer != nullptr)
    {
        renderer->ProcessPendingTextures(shared, nullptr);
        renderer->gl_StagingBuffersEnd(shared);
    }
}

bool qzguiviewwindow_dial::BeginDialSpace(layout kind)
{
    const qzguiarea& area = GetContentArea()->GetAbsoluteRect();
    const qzguiframe* strip = GetTitleStrip();
    const int32_t t = strip != nullptr && strip->IsShown() ? strip->GetAbsoluteRect().height : 0;
    // The dial mappings count the title strip into the height, as a content frame reaching under the title would:
    // the full dial covers the whole window, whose strip shows only while the pointer is over it.
    if (kind == layout::kFull)
    {
        return BeginDialSpace(float(area.x), float(area.y), float(area.width), float(area.height + t));
    }
    // The square dial gives up the strip's height in width and is centred again: a content frame
    // of 256 by 236 under a 20-pixel strip yields 236 by 236, moved right by 10.
    return BeginDialSpace(float(area.x) + float(t) * 0.5f, float(area.y), float(area.width - t), float(area.height));
}

bool qzguiviewwindow_dial::BeginDialSpaceAt(const qzguiarea& dial)
{
    return BeginDialSpace(float(dial.x), float(dial.y), float(dial.width), float(dial.height));
}

// Returns false without a painter; nothing has been begun or pushed then, and EndDialSpace must
// not be called.
bool qzguiviewwindow_dial::BeginDialSpace(float x, float y, float w, float h)
{
    if (m_Painter == nullptr)
    {
        return false;
    }
    const qzrenderer_rect viewport = qzgui_Viewport;
    const float viewportWidth = float(std::max(viewport.width, 1));
    const float s = 1.0f / viewportWidth;
    m_Painter->Begin(viewport, float(std::max(viewport.height, 1)) / viewportWidth);
    // From pixels to frame units: in a viewport 1024 wide, a dial 256 wide at x = 512 gets scale
    // 0.25 and offset 0.5.
    m_Painter->SetBaseTransform(w * s, h * s, x * s, y * s);
    // Four pixels in dial units, 0.015625 for a dial 256 wide.
    m_ShadowOffset = w > 0.0f ? 4.0f / w : 0.0f;
    // The clip is given in 0..1 across the dial, so it has to come before the origin moves to the
    // centre.
    m_Painter->PushClipRect(0.0f, 0.0f, 1.0f, 1.0f);
    m_Painter->PushTranslation(0.5f, 0.5f);
    return true;
}

// The two pops undo the translation and the clip. A turn still pushed would be popped in their
// place, leaving the clip in force when the batch is flushed.
void qzguiviewwindow_dial::EndDialSpace()
{
    m_Painter->PopState();
    m_Painter->PopState();
    m_Painter->FlushBatch();
    m_Painter->Execute(qzgui_RenderContext);
}

// Pushes one painter state, which the caller has to pop. An angle of 0 pushes the identity, pi/2
// the matrix {0, 1, -1, 0, 0, 0}.
void qzguiviewwindow_dial::PushTurn(float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float turn[6] = {c, s, -s, c, 0.0f, 0.0f};
    m_Painter->PushMatrix(turn);
}
