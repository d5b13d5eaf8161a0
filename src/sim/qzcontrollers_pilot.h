#pragma once
#include "core/strings/qzstring.h"

#include <cstdint>

class qzcontroller_rc;

// What the controller registry needs of a pilot (one of the two players): the controller it steers with, the
// remembered device id, and where its aircraft is. The simulator's player implements it. Render thread.
class qzcontrollers_pilot
{
public:
    qzcontrollers_pilot() = default;
    qzcontrollers_pilot(const qzcontrollers_pilot&) = delete;
    qzcontrollers_pilot& operator=(const qzcontrollers_pilot&) = delete;
    virtual ~qzcontrollers_pilot() = default;

    virtual int32_t GetIndex() const = 0; // player slot 0 or 1
    // Not owned; may be stale after a rebuild, so the registry checks it is still registered.
    virtual qzcontroller_rc* GetController() const = 0;
    // Binds the aircraft's receiver to controller and remembers idText as the player's unique_controller_id.
    virtual void SetController(qzcontroller_rc* controller, const qzstring& idText) = 0;
    // Forgets the controller; when the aircraft is placed, its receiver holds no controller afterwards.
    virtual void ReleaseController() = 0;
    virtual const qzstring& GetUniqueControllerId() const = 0;

    // The aircraft is placed in the scenery; the rest is only asked then.
    virtual bool IsPlaced() const = 0;
    virtual double GetViewDistance() const = 0;      // m, active view's viewpoint to the aircraft
    virtual double GetHeightAboveGround() const = 0; // m, above ground or water
    virtual double GetBoundingRadius() const = 0;    // m, of the aircraft's bounding box
    // The receiver's input names separated by blanks (" Elevator Aileron Gear ").
    virtual const qzstring& GetReceiverInputNames() const = 0;
};
