#pragma once
#include "sim/qzcontrollers_pilot.h"

class qzsimplayer;

// A pilot slot as the controller registry sees it: whoever sits in the slot when asked (qzsim::GetPlayer), its
// controller, remembered device id and aircraft. Owned by the program's controllers host. Render thread only.
class qzsim_controllerpilot : public qzcontrollers_pilot
{
public:
    explicit qzsim_controllerpilot(int32_t slot)
        : m_Slot(slot)
    {
    }

    int32_t GetIndex() const override { return m_Slot; }

    qzcontroller_rc* GetController() const override;
    void SetController(qzcontroller_rc* controller, const qzstring& idText) override;
    void ReleaseController() override; // the remembered id stays
    const qzstring& GetUniqueControllerId() const override;

    bool IsPlaced() const override; // the pilot's aircraft is in the scene
    double GetViewDistance() const override;
    double GetHeightAboveGround() const override;
    double GetBoundingRadius() const override;
    const qzstring& GetReceiverInputNames() const override;

    qzsimplayer* GetPlayer() const; // null while the slot is empty

private:
    int32_t m_Slot = 0;
    qzstring m_NoText; // the answers for an empty slot
};
