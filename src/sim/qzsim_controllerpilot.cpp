/*
 * Answers questions about one pilot slot by looking its player up afresh at each call, so a change
 * of player or aircraft needs no notice here. The getters follow the chain from player to aircraft
 * to model and stop at the first null with a neutral answer: null, false, 0.0 or the empty
 * m_NoText.
 */
#include "sim/qzsim_controllerpilot.h"

#include "physics/model/qzmodel.h"
#include "sim/qzsim_followedmodel.h"
#include "sim/qzsim_groundmodel.h"
#include "sim/qzsim_placement.h"
#include "sim/qzsim_players.h"
#include "sim/qzsimplayer.h"

#include <cmath>

qzsimplayer* qzsim_controllerpilot::GetPlayer() const
{
    return qzsim::GetPlayer(m_Slot);
}

qzcontroller_rc* qzsim_controllerpilot::GetController() const
{
    const qzsimplayer* player = GetPlayer();
    return player != nullptr ? player->GetController() : nullptr;
}

void qzsim_controllerpilot::SetController(qzcontroller_rc* controller, const qzstring& idText)
{
    qzsimplayer* player = GetPlayer();
    if (player == nullptr)
    {
        return;
    }
    player->SetController(controller);
    // Written after the controller is set, so this text is the id that stands, whatever
    // SetController left there.
    player->GetConfig().unique_controller_id = idText;
}

void qzsim_controllerpilot::ReleaseController()
{
    qzsimplayer* player = GetPlayer();
    if (player == nullptr)
    {
        return;
    }
    // A copy, not a reference: it is written back after the controller is detached, so the slot
    // still knows its device.
    const qzstring remembered = player->GetConfig().unique_controller_id;
    player->SetController(nullptr);
    player->GetConfig().unique_controller_id = remembered;
}

const qzstring& qzsim_controllerpilot::GetUniqueControllerId() const
{
    qzsimplayer* player = GetPlayer();
    return player != nullptr ? player->GetConfig().unique_controller_id : m_NoText;
}

bool qzsim_controllerpilot::IsPlaced() const
{
    const qzsimplayer* player = GetPlayer();
    return player != nullptr && player->GetAircraft() != nullptr;
}

double qzsim_controllerpilot::GetViewDistance() const
{
    const qzsimplayer* player = GetPlayer();
    const qzsim_followedmodel* aircraft = player != nullptr ? player->GetAircraft() : nullptr;
    if (aircraft == nullptr || player->GetActiveView() == nullptr)
    {
        return 0.0;
    }
    const qzvector3d a = aircraft->GetPosition();
    const qzvector3d& v = player->GetActiveView()->position;
    // Straight-line distance in metres: an aircraft at (3, 4, 0) seen from (0, 0, 12) gives 13.
    return std::sqrt((a.x - v.x) * (a.x - v.x) + (a.y - v.y) * (a.y - v.y) + (a.z - v.z) * (a.z - v.z));
}

double qzsim_controllerpilot::GetHeightAboveGround() const
{
    const qzsimplayer* player = GetPlayer();
    const qzsim_followedmodel* aircraft = player != nullptr ? player->GetAircraft() : nullptr;
    if (aircraft == nullptr)
    {
        return 0.0;
    }
    // The default GetGroundModel fills in nothing, so for a model that keeps it the height comes
    // from this struct's initial values.
    qzsim_groundmodel ground;
    aircraft->GetGroundModel(ground);
    return qzsim::GetHeightAboveGround(ground);
}

double qzsim_controllerpilot::GetBoundingRadius() const
{
    const qzsimplayer* player = GetPlayer();
    const qzsim_followedmodel* aircraft = player != nullptr ? player->GetAircraft() : nullptr;
    return aircraft != nullptr ? aircraft->GetReach() : 0.0;
}

const qzstring& qzsim_controllerpilot::GetReceiverInputNames() const
{
    qzsimplayer* player = GetPlayer();
    qzsim_followedmodel* aircraft = player != nullptr ? player->GetAircraft() : nullptr;
    // An aircraft that is only shown has no model and also answers with the empty text.
    qzmodel* model = aircraft != nullptr ? aircraft->GetModel() : nullptr;
    return model != nullptr ? model->GetInformation().m_UsedInputChannels : m_NoText;
}
