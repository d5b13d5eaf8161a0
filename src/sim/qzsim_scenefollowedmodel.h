#pragma once
#include "sim/qzsim_followedmodel.h"

class qzscenemodel;

// A model placed in the scene as the pilots' views, placement and loading see it: its published state, size,
// cameras and the contact points of its model information. Made by the scene's aircraft host for each model it
// loads; the scene model is not owned and is re-pointed when the scene hands its ID to another. Render thread.
class qzsim_scenefollowedmodel : public qzsim_followedmodel
{
public:
    explicit qzsim_scenefollowedmodel(qzscenemodel* model)
        : m_Model(model)
    {
    }

    qzscenemodel* GetSceneModel() const { return m_Model; }

    void SetSceneModel(qzscenemodel* model) { m_Model = model; }

    qzvector3d GetPosition() const override;
    qzvector3d GetVelocity() const override;
    qzvector3d GetMotion() const override;
    qzquaterniond GetOrientation() const override;
    qzvector3d GetAngularRate() const override;
    double GetReach() const override;
    double GetMaximumSpeed() const override;
    int32_t GetFlags() const override;
    void CollectCameras(qzlist<qzsim_modelcamera>& cameras) const override;
    void SetVisible(bool visible) override;
    qzmodel* GetModel() override;
    double GetMinimumSpeed() const override;
    double GetSize() const override;
    void GetGroundModel(qzsim_groundmodel& ground) const override;
    void SetPlacement(const qzvector3d& position, const qzmatrix3d& rotation) override;
    void SendResetState() override;
    void SendState() override;
    void SetVelocities(const qzvector3d& linear, const qzvector3d& angular) override;
    void SetPhysicsActive(bool active) override;
    int32_t GetCrashState() const override;
    bool HasGroundContact() const override; // the contact flag of its last kind-17 message
    bool IsWaitingInLauncher() const override;
    qzstring GetDisplayName() const override;
    void GetEngineSpeeds(qzlist<double>& speeds) const override;

private:
    qzscenemodel* m_Model; // the scene's
};
