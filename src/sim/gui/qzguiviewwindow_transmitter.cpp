#include "sim/gui/qzguiviewwindow_transmitter.h"

#include "core/qzlocalizedtext.h"
#include "gui/qzguiaction.h"
#include "gui/qzguilistbox.h"
#include "gui/qzguipicture.h"
#include "gui/qzguiselectablegroup.h"
#include "gui/qzguiselectorlist.h"
#include "gui/qzguitext.h"
#include "input/qzcontroller_rc.h"
#include "input/qzcontroller_rc_texts.h"
#include "physics/model/modelinformation.h"
#include "scene/qzscene.h"
#include "scene/qzscenemodel.h"
#include "sim/gui/qzeasychannelmodeframe.h"
#include "sim/gui/qzsimgui.h"
#include "sim/gui/qzsimview.h"
#include "sim/qzsim_players.h"
#include "sim/qzsimplayer.h"

namespace
{
constexpr char kSource[] = __FILE__;
constexpr char kContext[] = "simview";
qzlocalizedtext s_TextDisplayMode(kSource, kContext, "ModeDisplayText", u"Display Mode:");
qzlocalizedtext s_TextUseMode(kSource, kContext, "ModeUseText", u"Use Mode:");

constexpr int32_t kBoxWidth = 140; // pixels
constexpr int32_t kEventChange = 36;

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
    qzguiobject_ConnectWith(box, kEventChange, &window, kEventChange, box);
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
    displayHolder->AddChild(m_DisplayModeBox, 1, {0, 0, 16, 0}, 1);
    useHolder->AddChild(m_UseMode, 1, {0, 0, 36, 0}, 1);
    m_DisplayMode = 0;
}

const qzscenemodel* qzguiviewwindow_transmitter::FindAircraft() const
{
    const qzsimplayer* player = GetPlayer();
    qzscene* scene = qzscene::GetCurrent();
    if (player == nullptr || scene == nullptr || player->GetAircraftId() < 0)
    {
        return nullptr;
    }
    return scene->FindModel(player->GetAircraftId());
}

int32_t qzguiviewwindow_transmitter::ModelKind() const
{
    const qzscenemodel* aircraft = FindAircraft();
    if (aircraft == nullptr)
    {
        return 0;
    }
    if ((uint32_t(aircraft->model_flags) & modelinformation::kAirplane) != 0)
    {
        return 1;
    }
    return (uint32_t(aircraft->model_flags) & modelinformation::kHelicopter) != 0 ? 2 : 0;
}

void qzguiviewwindow_transmitter::Open()
{
    qzguiviewwindow::Open();
    const qzsimplayer* player = GetPlayer();
    const qzcontroller_rc* controller = player != nullptr ? player->GetController() : nullptr;
    if (controller == nullptr)
    {
        return;
    }
    const qzscenemodel* aircraft = FindAircraft();
    const bool helicopter =
        aircraft != nullptr && (uint32_t(aircraft->model_flags) & modelinformation::kHelicopter) != 0;
    ShowStickMode(controller->GetMode(2 * controller->GetActualSlot() + (helicopter ? 1 : 0)));
}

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
        if (mode >= 0 && mode != qzeasychannelmodeframe_GetChoice(*m_DisplayModeBox))
        {
            qzeasychannelmodeframe_Choose(*m_DisplayModeBox, mode);
        }
    }
    else if (sender == m_DisplayModeBox)
    {
        const int32_t mode = qzeasychannelmodeframe_GetChoice(*m_DisplayModeBox);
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

bool qzguiviewwindow_transmitter::ReadAxisValues(double values[qztransmittersticks::kAxisCount]) const
{
    for (int32_t axis = 0; axis < qztransmittersticks::kAxisCount; ++axis)
    {
        values[axis] = 0.0;
    }
    const qzsimplayer* player = GetPlayer();
    const int32_t slot = player != nullptr ? player->GetSlot() : -1;
    const qzscenemodel* aircraft = FindAircraft();
    if (slot < 0 || slot > 1 || qzsim::GetPlayer(slot) != player || aircraft == nullptr)
    {
        return false;
    }
    const int32_t kind = (uint32_t(aircraft->model_flags) & modelinformation::kHelicopter) != 0 ? 2 : 1;
    if (aircraft->remote == 0)
    {
        // The pilot flies the slot's aircraft: the controller's values (the trainer's second set comes with the
        // trainer autopilot).
        qztransmittersticks::ControllerValues(player->GetController(), kind, m_DisplayMode, values);
        return true;
    }
    int32_t tableValues[qzscenemodel_state::kInputCount];
    uint64_t tableKeys[qzscenemodel_state::kInputCount];
    aircraft->CopyInputTable(tableValues, tableKeys);
    qztransmittersticks::TableValues(tableValues, tableKeys, kind, m_DisplayMode, values);
    return true;
}

void qzguiviewwindow_transmitter::RenderOffscreen()
{
    double values[qztransmittersticks::kAxisCount];
    if (!ReadAxisValues(values))
    {
        return;
    }
    qztransmittersticks::Angles(m_DisplayMode, values, m_Angles);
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
    qzsimview::GetRefreshHooks().show_stick_mode = [](qzguiviewwindow* window, int32_t mode)
    {
        if (auto* transmitter = dynamic_cast<qzguiviewwindow_transmitter*>(window))
        {
            transmitter->ShowStickMode(mode);
        }
    };
}
