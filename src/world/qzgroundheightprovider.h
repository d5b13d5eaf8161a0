#pragma once
#include "physics/model/qzsimenvironment.h"

#include <cstdint>

// The simulator's ground-height service: the static collision height under a point, raised to the scenery's water
// level where the scenery has water; 0 while no collision world is current. Also keeps a flag byte that the frame
// step clears every frame. Installed by the program at start; any thread while no scenery is loaded or released.
class qzgroundheightprovider : public qzsimenvironment
{
public:
    double GetGroundHeight(const qzvector3d& position) const override;

    int32_t GetFlag() const { return m_Flag; }

    void SetFlag(uint8_t flag) { m_Flag = flag; }

private:
    uint8_t m_Flag = 0;
};
