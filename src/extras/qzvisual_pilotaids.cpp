/*
 * Keeps one pilot's visual aids (flight path, guideline and the two grids) and creates or drops
 * them as the simulation asks. Each aid is a unique_ptr: null means switched off, and resetting it
 * runs the aid's own clean-up. Install hands out the object for a slot, and calls then go through
 * its methods, which look up the scene only when something must be created. The two grids exclude
 * each other, while the other aids are independent.
 */
#include "extras/qzvisual_pilotaids.h"

#include "extras/qzvisual_flightpath.h"
#include "extras/qzvisual_flightpath_object.h"
#include "extras/qzvisual_guidelines.h"
#include "extras/qzvisual_model.h"
#include "scene/qzscene.h"
#include "shell/module_config.h"
#include "sim/qzsim_followedmodel.h"
#include "sim/qzsim_players.h"
#include "sim/qzsim_prepare.h"
#include "sim/qzsimplayer.h"

namespace
{
// Without a configuration the units stay 0, which means metric; any other value counts as
// imperial.
bool AidsImperial()
{
    int32_t units = 0;
    if (module_config* config = qzsim::GetConfig())
    {
        config->Read([&units](const qzsettings_sim& settings) { units = settings.units; });
    }
    return units != 0;
}
} // namespace

qzvisual_pilotaids::qzvisual_pilotaids(int32_t slot)
    : m_Slot(slot)
{
}

qzvisual_pilotaids::~qzvisual_pilotaids() = default;

void qzvisual_pilotaids::Install()
{
    // The two objects are made at the first call and last until the program ends, so the pointers
    // the provider returns stay valid. A slot other than 0 or 1 gets null.
    static qzvisual_pilotaids pilots[2] = {qzvisual_pilotaids(0), qzvisual_pilotaids(1)};
    qzsim_visualaids::SetProvider([](int32_t slot) -> qzsim_visualaids*
                                  { return slot == 0 || slot == 1 ? &pilots[slot] : nullptr; });
}

// A scene set in m_Scene takes precedence; otherwise the current one is looked up afresh at each
// call.
qzscene* qzvisual_pilotaids::GetScene() const
{
    return m_Scene != nullptr ? m_Scene : qzscene::GetCurrent();
}

// Hiding destroys the trail, so showing it again starts an empty one. A missing scene or a failed
// Create leaves the pointer null, and the next call tries again.
void qzvisual_pilotaids::UpdateFlightPath(bool shown, bool restart, const qzsim_followedmodel& aircraft,
                                          double frameTime)
{
    if (!shown)
    {
        m_FlightPath.reset();
        return;
    }
    if (m_FlightPath == nullptr)
    {
        qzscene* scene = GetScene();
        if (scene == nullptr)
        {
            return;
        }
        m_FlightPath = std::make_unique<qzvisual_flightpath>();
        if (!m_FlightPath->Create(*scene))
        {
            m_FlightPath.reset();
            return;
        }
    }
    // The aircraft is sampled before the object is refreshed, so the drawn trail includes this
    // call's update.
    m_FlightPath->Update(aircraft, frameTime, restart);
    m_FlightPath->SetActive(true);
    m_FlightPath->RefreshObject(aircraft.GetPosition());
}

// Unlike hiding, this keeps the trail and its scene object, and the next shown update switches it
// on again.
void qzvisual_pilotaids::ClearFlightPath()
{
    if (m_FlightPath != nullptr)
    {
        m_FlightPath->Clear();
        // Hidden until the next update samples the aircraft again.
        m_FlightPath->SetActive(false);
        m_FlightPath->GetObject().enabled = 0;
    }
}

void qzvisual_pilotaids::ShowGuideline(bool shown)
{
    if (!shown)
    {
        m_Guidelines.reset();
        return;
    }
    qzscene* scene = GetScene();
    // A guide that already exists is kept, so repeated calls do not load the file again.
    if (m_Guidelines != nullptr || scene == nullptr)
    {
        return;
    }
    m_Guidelines = std::make_unique<qzvisual_guidelines>();
    m_Guidelines->Build(*scene);
}

void qzvisual_pilotaids::UpdateGuideline(const qzvector3d& aircraftPosition, double reach,
                                         const qzvector3d& viewPosition, const qzvector3d&)
{
    if (m_Guidelines != nullptr)
    {
        // The units are read at each update, so a changed setting shows in the label without
        // building the guide anew.
        m_Guidelines->SetImperial(AidsImperial());
        m_Guidelines->Update(aircraftPosition, reach, viewPosition);
    }
}

void qzvisual_pilotaids::CreateVirtualGrid(const qzvector3d& point)
{
    qzscene* scene = GetScene();
    // Both grids go before the new one is made, even when there is no scene to put it in, so two
    // never stand at once.
    m_F3AGrid.reset();
    m_VirtualGrid.reset();
    if (scene == nullptr)
    {
        return;
    }
    m_VirtualGrid = std::make_unique<qzvisual_model>(*scene);
    m_VirtualGrid->Load(qzvisual_model::kVirtualGridFile);
    m_VirtualGrid->PlaceVirtualGrid(point);
}

void qzvisual_pilotaids::CreateF3AGrid(const qzvector3d& point, double angle)
{
    qzscene* scene = GetScene();
    m_VirtualGrid.reset();
    m_F3AGrid.reset();
    if (scene == nullptr)
    {
        return;
    }
    m_F3AGrid = std::make_unique<qzvisual_model>(*scene);
    m_F3AGrid->Load(qzvisual_model::kF3AGridFile);
    // The pilot of this slot may be null; the grid is then placed without moving a view or a
    // model.
    m_F3AGrid->LoadF3AGrid(qzsim::GetPlayer(m_Slot), point, angle);
}

void qzvisual_pilotaids::DeleteVirtualGrid()
{
    m_VirtualGrid.reset();
}

void qzvisual_pilotaids::DeleteF3AGrid()
{
    m_F3AGrid.reset();
}

void qzvisual_pilotaids::OnSceneryLoaded()
{
    // With no grid up, the pilot is not told to hide anything. Otherwise the grids are dropped
    // even if the slot has no pilot; the flight path and the guideline are left alone.
    if (m_VirtualGrid == nullptr && m_F3AGrid == nullptr)
    {
        return;
    }
    if (qzsimplayer* pilot = qzsim::GetPlayer(m_Slot))
    {
        pilot->HideVirtualGrid();
        pilot->HideF3AGrid();
    }
    m_VirtualGrid.reset();
    m_F3AGrid.reset();
}

// These objects outlive the shutdown as statics, so what they hold is released here instead of at
// program exit.
void qzvisual_pilotaids::OnShutdown()
{
    m_FlightPath.reset();
    m_Guidelines.reset();
    m_VirtualGrid.reset();
    m_F3AGrid.reset();
}
