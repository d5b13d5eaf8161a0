#pragma once
#include <cstdint>

struct qzvector3d;

// The simulator's environment service as the model components ask it: the height of the ground or water
// below a point. The simulator core derives the real one from the static collision world and the scenery's
// water level and installs it; without one the ground lies at z = 0. Installed and removed only while no
// physics step runs.
class qzsimenvironment
{
public:
    qzsimenvironment() = default;
    qzsimenvironment(const qzsimenvironment&) = delete;
    qzsimenvironment& operator=(const qzsimenvironment&) = delete;
    virtual ~qzsimenvironment(); // stops being the current one

    virtual double GetGroundHeight(const qzvector3d& position) const = 0; // m, world z

    // A byte the provider may set while it answers during a frame; the frame step clears it before the sounds of
    // the second physics group run.
    uint8_t GetFlag() const { return m_Flag; }

    void SetFlag(uint8_t flag) { m_Flag = flag; }

    static qzsimenvironment* GetCurrent(); // null before the simulator installs one
    static void SetCurrent(qzsimenvironment* environment);

    // Through the current service; 0 without one.
    static double QueryGroundHeight(const qzvector3d& position);

    // The scenery's water: whether it has any and its level (m, world z). Written by the scenery reader while no
    // physics step runs; read by the hulls and swimmers. No water until set.
    static void SetSceneryWater(bool hasWater, double level);
    static bool HasSceneryWater();
    static double GetSceneryWaterLevel();

private:
    uint8_t m_Flag = 0;
};
