#pragma once
#include "core/numerics/qzrandomgenerator.h"
#include "core/numerics/qzvector3d.h"
#include "physics/model/qzuniverse.h"

class qzairdata_body;
class qzcontrollerinterface;

// The air data of one model, which every component of the model reads: the world axes, the height of the
// ground or water below the model, the wind at the model and the stall state with its stall side, which the
// wings use to drop one wing. One per model, made and deleted by the model. Not integrated (no states).
// UpdateAirData runs once a frame on the render thread while no physics step runs; the components read the
// outputs and the wings write the stall threshold on the compute thread during the step; no lock.
class aircraft : public qzuniverse
{
public:
    // Its own root type: no parent and no properties, so the loader's by-name creation never makes one.
    QZ_DECLARE_COMPONENT(aircraft, void, "aircraft");

    aircraft(); // seeds its own generator from its address, so the models' stall sides differ

    static qztype& GetType() { return qztype::Get<aircraft>(); }

    // position: of the followed body (m, world); time: the simulator clock for the wind query (s);
    // timeStep: the physics time advanced this frame (s, 0 while paused).
    void UpdateAirData(const qzvector3d& position, double time, double timeStep);

    // The body to follow when the model's telemetry names none (not owned; null: no stall logic), and the
    // model's stall scaling, both set by the loader. The telemetry's body, when there is one, comes first.
    void SetBody(const qzairdata_body* body) { m_Body = body; }

    void SetStallingFactor(double factor) { m_StallingFactor = factor; }

    // Written by the wings each force step: the sine of the stall angle; 0.01 or less turns stalls off.
    void SetStallThreshold(double threshold) { m_StallThreshold = threshold; }

    // The controller bound to the model (not owned; null until the simulator binds one), which the control-input
    // blocks read.
    qzcontrollerinterface* GetController() const { return m_Controller; }

    void SetController(qzcontrollerinterface* controller) { m_Controller = controller; }

    const qzvector3d& GetAxisX() const { return m_AxisX; }

    const qzvector3d& GetAxisY() const { return m_AxisY; }

    const qzvector3d& GetAxisZ() const { return m_AxisZ; }

    double GetGroundHeight() const { return m_GroundHeight; }

    const qzvector3d& GetWind() const { return m_Wind; }

    double GetStallLevel() const { return m_StallLevel; }

    double GetStallSide() const { return m_StallSide; }

    double GetStallingFactor() const { return m_StallingFactor; }

    double GetStallThreshold() const { return m_StallThreshold; }

private:
    // Steps 4 to 9 of the update: the stall level and, while no stall builds, a fresh stall side.
    void UpdateStall(double timeStep);

    qzvector3d m_AxisX = {1.0, 0.0, 0.0}; // the air-data frame is always the world frame
    qzvector3d m_AxisY = {0.0, 1.0, 0.0};
    qzvector3d m_AxisZ = {0.0, 0.0, 1.0}; // world up as the wings read it
    double m_GroundHeight = 0.0;          // m, z of the ground or water below the model
    qzvector3d m_Wind = {1.0, 0.0, 0.0};  // m/s, world
    double m_StallLevel = 0.0;            // 0..1
    double m_StallSide = 0.0;             // +1 or -1 once drawn
    double m_StallingFactor = 1.0;        // 0..1
    double m_StallThreshold = 0.0;        // sine of the stall angle
    qzrandomgenerator m_Random;
    const qzairdata_body* m_Body = nullptr;        // not owned
    qzcontrollerinterface* m_Controller = nullptr; // not owned
};
