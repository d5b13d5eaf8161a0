/*
 * Shows two transmitter sticks that move with a pilot's inputs, and lets the user pick the stick
 * mode. Once per frame RenderOffscreen reads the axis values, turns them into tilts and renders
 * the stick mesh into m_Framebuffer; DrawContents then puts that picture on the window. The two
 * list boxes report to OnChildEvent, which writes the use mode to the controller and the display
 * mode to m_DisplayMode, the value the axis and tilt calculations depend on. Open loads the mesh,
 * textures and shaders, and Close gives them back, so rendering has to cope with m_Stick being
 * null.
 */
#include "sim/gui/qzguiviewwindow_transmitter.h"

#include "core/strings/qzlocalizedtext.h"
#include "core/strings/qzstring_path.h"
#include "core/strings/qzstring_u8.h"
#include "gui/base/qzguiaction.h"
#include "gui/base/qzguitext.h"
#include "gui/widgets/qzguilistbox.h"
#include "gui/widgets/qzguipicture.h"
#include "gui/widgets/qzguiselectablegroup.h"
#include "gui/widgets/qzguiselectorlist.h"
#include "input/qzcontroller_rc.h"
#include "input/qzcontroller_rc_texts.h"
#include "physics/model/modelinformation.h"
#include "renderer/qzrenderer.h"
#include "renderer/qzrenderer_records.h"
#include "renderer/qzrenderer_state.h"
#include "scene/models/qzscenemodel.h"
#include "scene/qzscene.h"
#include "sim/gui/qzeasychannelmodeframe.h"
#include "sim/gui/qzsimgui.h"
#include "sim/gui/qzsimview.h"
#include "sim/qzsim_loadmodel.h"
#include "sim/qzsim_players.h"
#include "sim/qzsimplayer.h"
#include "xgl/geometry/qzxglgeometry.h"
#include "xgl/geometry/qzxglpatch_meshdata.h"
#include "xgl/textures/qztexturecache.h"
#include "xgl/textures/qzxgltexture_set.h"

#include <utility>

namespace
{
constexpr char kTransmitterTextSource[] = __FILE__;
constexpr char kTransmitterTextContext[] = "simview";
qzlocalizedtext s_TextDisplayMode(kTransmitterTextSource, kTransmitterTextContext, "ModeDisplayText", u"Display Mode:");
qzlocalizedtext s_TextUseMode(kTransmitterTextSource, kTransmitterTextContext, "ModeUseText", u"Use Mode:");

constexpr int32_t kBoxWidth = 140; // pixels
constexpr int32_t kModeBoxChangeEvent = 36;
constexpr char kStickMesh[] = "objects/radio/radio_stick.qzb";
constexpr const char* kStickTextures[qzguiviewwindow_transmitter::kTextureCount] = {
    "objects/radio/radio_sticks_green_color", "objects/radio/radio_sticks_red_color",
    "objects/radio/radio_sticks_gray_color"};
constexpr uint8_t kStickCullNone = 0;
constexpr uint8_t kStickDepthNormal = 0;
constexpr uint32_t kStickTexture = 0; // the stick shader's one sampler

// The function-local static is built on first use, so a source can be installed at any point of
// start-up. All transmitter windows share this one source.
qzguiviewwindow_transmitter::trainer_source& TrainerSource()
{
    static qzguiviewwindow_transmitter::trainer_source source;
    return source;
}

// Items are added in mode order, so an item's index is its stick mode; the boxes' choices are used
// directly as modes elsewhere. The box is also handed over as the sender, which is how
// OnChildEvent tells the two boxes apart.
qzguilistbox* MakeModeBox(qzguiobject& window, const qzstring& caption)
{
    auto* box = new qzguilistbox;
    box->SetFocusMode(0);
    box->SetNaturalSize(kBoxWidth, 0);
    for (int32_t mode = 0; mode < qztransmittersticks::kModeCount; ++mode)
    {
        box->AddItem(qzcontroller_rc_texts::StickMode(mode));
    }
    box->AddChild(new qzguitext(caption, 0, 14, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0), 29, qzguimargin(2), 1);
    qzguiobject_ConnectWith(box, kModeBoxChangeEvent, &window, kModeBoxChangeEvent, box);
    return box;
}

void ClearChoice(qzguilistbox& box)
{
    box.GetList()->GetGroup()->ClearSelection();
    box.SetText(qzstring());
}
} // namespace

qzguiviewwindow_transmitter::qzguiviewwindow_transmitter(qzsimplayer* player)
    : qzguiviewwindow(player)
    , m_Commands(qzstring_u8("cb_view_radio"))
{
    m_Background = new qzguipicture(qzstring("menu/transmitter_background.png"));
    m_Background->SetSizing(1, 5);
    m_Background->SetColour({1.0f, 1.0f, 1.0f, 0.99f});
    m_Background->shadow_x = 1.0f;
    m_Background->shadow_y = -1.0f;
    m_Background->shadow_colour = {0.0f, 0.0f, 0.0f, 0.4f};
    m_Background->SetHitMode(1);
    GetContentArea()->AddChild(m_Background, 1, qzguimargin(8), 1);

    m_DisplayModeBox = MakeModeBox(*this, s_TextDisplayMode.GetText());
    m_UseMode = MakeModeBox(*this, s_TextUseMode.GetText());
    auto* spacer = new qzguiframe;
    spacer->SetSizing(0, 0);
    spacer->SetNaturalSize(1, 1);
    auto* displayHolder = new qzguiframe;
    displayHolder->SetSizing(1, 1);
    auto* useHolder = new qzguiframe;
    useHolder->SetSizing(1, 1);
    m_Background->AddChild(spacer, 7, {}, 1);
    m_Background->AddChild(displayHolder, 7, {}, 1);
    m_Background->AddChild(useHolder, 7, {}, 1);
    // The boxes hang in the holders, while the window keeps plain pointers to them. They must stay
    // in this tree as long as the window uses m_UseMode and m_DisplayModeBox.
    displayHolder->AddChild(m_DisplayModeBox, 1, {0, 0, 16, 0}, 1);
    useHolder->AddChild(m_UseMode, 1, {0, 0, 36, 0}, 1);
    m_DisplayMode = 0;
}

qzguiviewwindow_transmitter::~qzguiviewwindow_transmitter()
{
    m_Framebuffer.Destroy();
    m_StickScene.Destroy();
}

void qzguiviewwindow_transmitter::SetTrainerSource(trainer_source source)
{
    // Replaces the source for all windows at once; an empty function switches the trainer display
    // off.
    TrainerSource() = std::move(source);
}

bool qzguiviewwindow_transmitter::ReadTrainerSets(const qzsimplayer& player, int32_t kind, int32_t mode,
                                                  double a[qztransmittersticks::kAxisCount],
                                                  double b[qztransmittersticks::kAxisCount])
{
    const trainer_source& source = TrainerSource();
    // Calling an empty std::function throws, so the source is tested first. In that case a and b
    // are left as the caller set them.
    return source && source(player, kind, mode, a, b);
}

const qzscenemodel* qzguiviewwindow_transmitter::FindAircraft() const
{
    const qzsimplayer* player = GetPlayer();
    qzscene* scene = qzscene::GetCurrent();
    if (player == nullptr || scene == nullptr || player->GetAircraftId() < 0)
    {
        // A negative aircraft id means the pilot has no model, so the scene is not searched.
        return nullptr;
    }
    return scene->FindModel(player->GetAircraftId());
}

int32_t qzguiviewwindow_transmitter::ModelKind() const
{
    const qzscenemodel* aircraft = FindAircraft();
    return aircraft != nullptr ? modelinformation::StickModeKind(uint32_t(aircraft->model_flags)) : 0;
}

void qzguiviewwindow_transmitter::Open()
{
    qzrenderer* renderer = qzrenderer::GetCurrent();
    void* shared = renderer != nullptr ? renderer->GetSharedObject() : nullptr;
    // Staging begins before the base class opens and ends after the last load, with the same
    // shared object. Both ends depend on the same renderer test, so neither runs without the
    // other.
    if (renderer != nullptr)
    {
        renderer->gl_StagingBuffersBegin(shared);
    }
    qzguiviewwindow::Open();
    const qzsimplayer* player = GetPlayer();
    // Without a controller the boxes keep whatever choice they had.
    if (const qzcontroller_rc* controller = player != nullptr ? player->GetController() : nullptr)
    {
        const qzscenemodel* aircraft = FindAircraft();
        const uint32_t flags = aircraft != nullptr ? uint32_t(aircraft->model_flags) : 0u;
        ShowStickMode(controller->GetStickMode(modelinformation::StickFunctionKind(flags)));
    }
    if (renderer != nullptr)
    {
        m_Shader.Load();
        m_StickShader.Load();
        // ReleaseResources sets m_Stick to null, so opening after a close loads the mesh again,
        // while opening a window that still has its mesh skips the work. A load that failed is
        // tried again at the next Open.
        if (m_Stick == nullptr)
        {
            LoadStick();
        }
        renderer->gl_StagingBuffersEnd(shared);
    }
}

// Reads the mesh file into m_StickScene, creates renderer meshes for its geometries, keeps a
// pointer to the first one and then loads the textures. It uses the current renderer without a
// null test, so call it only when there is one, as Open does.
void qzguiviewwindow_transmitter::LoadStick()
{
    qzrenderer* renderer = qzrenderer::GetCurrent();
    // The loaders report a missing or damaged file; the window then draws nothing.
    m_StickScene.Destroy();
    // A file that loads but holds no geometry counts as a failure too, since geometries[0] is read
    // below. m_Stick then stays null, and RenderOffscreen stops before drawing.
    if (!qzsim::LoadObjectGeometry(qzstring(kStickMesh), m_StickScene, false) ||
        m_StickScene.geometries.GetCount() == 0)
    {
        m_StickScene.Destroy();
        return;
    }
    for (qzxglgeometry_base* base : m_StickScene.geometries)
    {
        auto& geometry = static_cast<qzxglgeometry&>(*base);
        qzxglpatch_CreateRendererMeshes(*renderer, renderer->GetSharedObject(), geometry.patch_list, geometry.GetName(),
                                        false, false, false);
    }
    // This pointer borrows from m_StickScene and owns nothing. Destroying the scene leaves it
    // dangling, so it has to be cleared whenever the scene goes.
    m_Stick = static_cast<qzxglgeometry*>(m_StickScene.geometries[0]);
    for (int32_t i = 0; i < kTextureCount; ++i)
    {
        m_Textures[i] = qztexturecache::LoadTexture(qzstring_path::ConstructFromChars(256, kStickTextures[i]),
                                                    qztexture_loadoptions());
    }
    renderer->ProcessPendingTextures(renderer->GetSharedObject(), nullptr);
}

void qzguiviewwindow_transmitter::Close()
{
    qzguiwindow::Close();
    ReleaseResources();
}

// Returns the window to its state before loading. m_Stick is cleared before the scene it points
// into is destroyed, and that null is also what makes the next Open load again.
void qzguiviewwindow_transmitter::ReleaseResources()
{
    m_Stick = nullptr;
    m_StickScene.Destroy();
    m_Framebuffer.Destroy();
    m_Framebuffer.width = 0;
    m_Framebuffer.height = 0;
    m_Framebuffer.aspect = 1.0f;
    m_Quad.Clear();
    m_Shader.GetProgram().Release();
    m_Shader.ApplyTextures(nullptr, qzxgltexture_set());
    m_StickShader.GetProgram().Release();
    // The empty set replaces the one DrawStick applied last, whose texture reference is released
    // just below.
    m_StickShader.ApplyTextures(nullptr, qzxgltexture_set());
    for (qztexture_ref& texture : m_Textures)
    {
        texture.Release();
    }
}

// With nine modes, 0 to 8 select an entry, while -1 or 9 clear both boxes. m_DisplayMode is not
// written here: it changes through OnChildEvent, and a cleared box leaves it at the last valid
// mode.
void qzguiviewwindow_transmitter::ShowStickMode(int32_t mode)
{
    if (mode < 0 || mode >= qztransmittersticks::kModeCount)
    {
        ClearChoice(*m_UseMode);
        ClearChoice(*m_DisplayModeBox);
        return;
    }
    qzeasychannelmodeframe_Choose(*m_UseMode, mode);
    qzeasychannelmodeframe_Choose(*m_DisplayModeBox, mode);
}

void qzguiviewwindow_transmitter::OnChildEvent(qzguiobject* sender)
{
    if (sender == m_UseMode)
    {
        const int32_t mode = qzeasychannelmodeframe_GetChoice(*m_UseMode);
        qzsimplayer* player = GetPlayer();
        if (qzcontroller_rc* controller = player != nullptr ? player->GetController() : nullptr)
        {
            controller->SetStickMode(mode, ModelKind());
        }
        // The display box follows the use box, but not the other way round. If use mode 3 is
        // picked while the display box stands at 0, the display box moves to 3; if it already
        // shows 3, it is left alone.
        if (mode >= 0 && mode != qzeasychannelmodeframe_GetChoice(*m_DisplayModeBox))
        {
            qzeasychannelmodeframe_Choose(*m_DisplayModeBox, mode);
        }
    }
    else if (sender == m_DisplayModeBox)
    {
        const int32_t mode = qzeasychannelmodeframe_GetChoice(*m_DisplayModeBox);
        // A box without a choice gives a negative index, which must not reach m_DisplayMode
        // because the axis and tilt calculations take it as a mode.
        if (mode >= 0)
        {
            m_DisplayMode = mode;
        }
    }
    else
    {
        return;
    }
    qzsimgui::RefreshMenuState();
}

// Runs the full read and drops set B and the trainer flag, so callers get the same set A that the
// window draws.
bool qzguiviewwindow_transmitter::ReadAxisValues(double values[qztransmittersticks::kAxisCount]) const
{
    double trainerValues[qztransmittersticks::kAxisCount];
    bool trainer = false;
    return ReadInputSets(values, trainerValues, trainer);
}

// Clears both sets first, so every return leaves defined values. A local aircraft takes its values
// from the controller, which the trainer's sets replace while it is on; a remote one takes them
// from the model's input table, and there trainer stays false.
bool qzguiviewwindow_transmitter::ReadInputSets(double a[qztransmittersticks::kAxisCount],
                                                double b[qztransmittersticks::kAxisCount], bool& trainer) const
{
    trainer = false;
    for (int32_t axis = 0; axis < qztransmittersticks::kAxisCount; ++axis)
    {
        a[axis] = 0.0;
        b[axis] = 0.0;
    }
    const qzsimplayer* player = GetPlayer();
    const int32_t slot = player != nullptr ? player->GetSlot() : -1;
    const qzscenemodel* aircraft = FindAircraft();
    // The slot number alone is not enough: the player registered in that slot must be this very
    // one. A window whose player no longer holds slot 0 or 1 therefore shows nothing.
    if (slot < 0 || slot > 1 || qzsim::GetPlayer(slot) != player || aircraft == nullptr)
    {
        return false;
    }
    const int32_t kind = modelinformation::StickFunctionKind(uint32_t(aircraft->model_flags));
    if (aircraft->remote == 0)
    {
        // The pilot flies the slot's aircraft: the controller's values, or the trainer's two sets while it is on.
        qztransmittersticks::ControllerValues(player->GetController(), kind, m_DisplayMode, a);
        if (player->GetController() != nullptr)
        {
            // The source writes into local arrays, so whatever it leaves there when it answers
            // false cannot disturb the controller values already in a.
            double trainerA[qztransmittersticks::kAxisCount] = {};
            double trainerB[qztransmittersticks::kAxisCount] = {};
            if (ReadTrainerSets(*player, kind, m_DisplayMode, trainerA, trainerB))
            {
                trainer = true;
                for (int32_t axis = 0; axis < qztransmittersticks::kAxisCount; ++axis)
                {
                    a[axis] = trainerA[axis];
                    b[axis] = trainerB[axis];
                }
            }
        }
        return true;
    }
    int32_t tableValues[qzscenemodel_state::kInputCount];
    uint64_t tableKeys[qzscenemodel_state::kInputCount];
    // The values and their keys are copied out together, and TableValues needs both arrays from
    // the same copy to match them up.
    aircraft->CopyInputTable(tableValues, tableKeys);
    qztransmittersticks::TableValues(tableValues, tableKeys, kind, m_DisplayMode, a);
    return true;
}

void qzguiviewwindow_transmitter::RenderOffscreen()
{
    double a[qztransmittersticks::kAxisCount];
    double b[qztransmittersticks::kAxisCount];
    bool trainer = false;
    // On failure the tilts of the last pass stay in m_Angles and m_TrainerAngles, and the
    // framebuffer keeps its last picture.
    if (!ReadInputSets(a, b, trainer))
    {
        return;
    }
    // The tilts are computed before the size and mesh checks, so GetStickAngles stays current even
    // when nothing can be drawn.
    qztransmittersticks::Angles(m_DisplayMode, a, m_Angles);
    qztransmittersticks::Angles(m_DisplayMode, b, m_TrainerAngles);

    qzrenderer* renderer = qzrenderer::GetCurrent();
    const qzguiarea& content = GetContentArea()->GetAbsoluteRect();
    const int32_t width = content.width;
    const int32_t height = content.height;
    // A window folded to its title has no picture to draw into.
    if (renderer == nullptr || m_Stick == nullptr || width <= 0 || height <= 0)
    {
        return;
    }
    // The view spans the transmitter picture's proportions, whatever the window's.
    const double pictureWidth = m_Background->GetNaturalWidth() > 0 ? m_Background->GetNaturalWidth() : width;
    const double pictureHeight = m_Background->GetNaturalHeight() > 0 ? m_Background->GetNaturalHeight() : height;
    // The width of the view is fixed and the height follows the picture. For a picture of 1024 by
    // 512, halfHeight is 512 * 512 / 1024 = 256. If the picture reports no natural size, the
    // content's size stands in for it.
    const double halfHeight = kViewHalfWidth * pictureHeight / pictureWidth;
    m_Camera.CreateFromWindow(qzvector3d{0.0, 0.0, -1.0}, qzvector3d{0.0, 1.0, 0.0},
                              qzvector3d{0.0, 0.0, kCameraDistance}, -kViewHalfWidth, kViewHalfWidth, -halfHeight,
                              halfHeight, -kCameraDistance, kCameraDistance, true);

    // The callback captures renderer and trainer by reference, so it has to run before this method
    // returns.
    RenderOffscreenPass(
        m_Framebuffer, "radio", m_Commands, m_Camera,
        [&](qzrenderer_state* ctx)
        {
            renderer->gl_PipelineStateSetParts(ctx, qzrenderer_blendstate(), kStickCullNone, false, false,
                                               kStickDepthNormal);
            for (int32_t stick = 0; stick < 2; ++stick)
            {
                // The angles lie in pairs: stick 0 reads entries 0 and 1, stick 1 reads 2 and 3.
                // Without a trainer there is one grey stick per side; with one, set A is green and
                // set B is drawn after it in red at the same pivot.
                DrawStick(ctx, stick, m_Angles[2 * stick], m_Angles[2 * stick + 1], trainer ? kGreen : kGray);
                if (trainer)
                {
                    DrawStick(ctx, stick, m_TrainerAngles[2 * stick], m_TrainerAngles[2 * stick + 1], kRed);
                }
            }
        });
}

// Tilts the shared mesh by multiplying the camera's view with the stick's matrix, so the same
// geometry serves both sticks and both input sets. m_Stick is dereferenced without a test;
// RenderOffscreen checks it before the pass starts.
void qzguiviewwindow_transmitter::DrawStick(qzrenderer_state* ctx, int32_t stick, double angleX, double angleY,
                                            stick_texture texture)
{
    qzrenderer* renderer = qzrenderer::GetCurrent();
    qzmatrix4d modelview;
    qzmatrix4d::Multiply(m_Camera.view, qztransmittersticks::StickMatrix(stick, angleX, angleY), modelview);
    if (ctx != nullptr)
    {
        ctx->SetModelviewMatrix(modelview);
    }
    qzxgltexture_set textures;
    textures.Add(kStickTexture, m_Textures[texture].Get());
    m_StickShader.ApplyTextures(nullptr, textures);
    for (const qzxglpatch& patch : m_Stick->patch_list)
    {
        qzxglpatch_DrawRange(*renderer, ctx, m_StickShader, patch);
    }
}

// Does no stick work of its own: it shows what RenderOffscreen last left in m_Framebuffer.
void qzguiviewwindow_transmitter::DrawContents()
{
    DrawOffscreenPicture(m_Shader, m_Framebuffer, m_Quad);
}

int32_t qzguiviewwindow_transmitter::GetShownDisplayMode()
{
    const auto* window =
        dynamic_cast<const qzguiviewwindow_transmitter*>(qzsimview::GetWindow(0, qzsimview::kTransmitter));
    return window != nullptr && window->IsShown() ? window->GetDisplayMode() : 0;
}

void qzguiviewwindow_transmitter::Install()
{
    qzsimview::SetFactory(qzsimview::kTransmitter,
                          [](qzsimplayer* player, qzpaint*) -> qzguiviewwindow*
                          { return new qzguiviewwindow_transmitter(player); });
    // The hook receives a base pointer, so the cast filters out null and other window types before
    // ShowStickMode is called.
    qzsimview::GetRefreshHooks().show_stick_mode = [](qzguiviewwindow* window, int32_t mode)
    {
        if (auto* transmitter = dynamic_cast<qzguiviewwindow_transmitter*>(window))
        {
            transmitter->ShowStickMode(mode);
        }
    };
}
