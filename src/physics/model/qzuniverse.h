#pragma once
#include "core/strings/qzstring.h"
#include "core/types/qztype.h"

#include <cstdint>

class aircraft;
class qzcontactsolver;
class qzidpool;
class qzmessagepump;
class qzmodel;
class rigidbody;
class telemetry;
struct qzmatrix3d;
struct qzmodel_summary;
struct qzvector3d;

// Inside a component class: its registry declaration (see QZ_DECLARE_TYPE) and the GetObjectType that
// answers its own record. The class's .cpp adds QZ_REGISTER_TYPE(Class), which appends the class to
// its base's derived types so that qzuniverse::GetType().CreateByName finds it; DeclareMembers sets the
// category word with type.SetCategory.
#define QZ_DECLARE_COMPONENT(Class, Base, Name)                                                                        \
    qztype& GetObjectType() const override                                                                             \
    {                                                                                                                  \
        return qztype::Get<Class>();                                                                                   \
    }                                                                                                                  \
    QZ_DECLARE_TYPE(Class, Base, Name)

// Base of every simulated model component. Gives each one an object id from the process-wide component
// pool, the bookkeeping of its continuous and discrete states, the references to the model's air-data
// and telemetry components, its Name and the 28 operations through which the loader, the integrator,
// the scene, the simulator and the model editor drive it (the base versions do nothing).
// Owned by its model, deleted only by it. One thread at a time: the compute thread during the physics
// step, the simulator's thread otherwise; only the id pool is locked.
class qzuniverse
{
public:
    QZ_DECLARE_TYPE(qzuniverse, void, "qzuniverse");

    // Takes an object id under the pool's lock; the pool (4096 ids above 32) is made by the first call.
    qzuniverse();
    qzuniverse(const qzuniverse&) = delete;
    qzuniverse& operator=(const qzuniverse&) = delete;

    static qztype& GetType() { return qztype::Get<qzuniverse>(); }

    // The operations in their fixed order.
    virtual qztype& GetObjectType() const;
    virtual ~qzuniverse(); // returns the object id to the pool
    virtual void AccumulateSummary(qzmodel_summary& summary);
    virtual qzuniverse* CreateDependent(); // owned by the caller; null: none
    // One word per continuous state, (kind << 16) | link; the base writes 0: every state follows its derivative.
    virtual void DescribeStates(int32_t* kinds);
    virtual void GetStates(double* y);
    virtual void SetStates(double t, const double* y);
    virtual void Compute(double t);
    virtual void GetDerivatives(double t, const double* y, double* dy);
    virtual void SaveDiscreteState(uint8_t* bytes);
    virtual void RestoreDiscreteState(const uint8_t* bytes);
    // After an accepted sub-step, the states just set. It must not change what SetStates sets: the next sub-step's
    // evaluation starts from these states without setting them again.
    virtual void StepAccepted(double* y);
    virtual void ApplyScale(double lengthFactor, double massFactor);
    virtual void Initialise();
    virtual void Refresh();
    virtual void EndStep();
    virtual void PropertiesChanged();
    virtual void Place(const qzvector3d& translation, const qzmatrix3d& rotation);
    virtual void AfterReset();
    virtual void SetVelocity(const qzvector3d& linear, const qzvector3d& angular);
    virtual void BeforeReset();
    virtual void WriteMessages(qzmessagepump& pump);
    virtual void RegisterMessages(qzmodel& model);
    virtual void ClearContacts();
    virtual bool GetContactRecord(qzcontactsolver** record); // false: the component has no contact record
    virtual void AfterLoading();
    virtual void CollideStatic(double timeSpan);
    virtual void ShiftBodyOrigin(const qzvector3d& offset, rigidbody* body);

    // True once the base's empty SetStates, Compute, GetDerivatives or StepAccepted ran for this component: the
    // integrator's sub-step sweeps skip it from then on. An override therefore never calls these base versions.
    bool HasNoSetStates() const { return m_NoSetStates; }

    bool HasNoCompute() const { return m_NoCompute; }

    bool HasNoGetDerivatives() const { return m_NoGetDerivatives; }

    bool HasNoStepAccepted() const { return m_NoStepAccepted; }

    int32_t GetObjectID() const { return m_ObjectID; }

    int32_t GetStateOffset() const { return m_StateOffset; }

    void SetStateOffset(int32_t offset) { m_StateOffset = offset; }

    int32_t GetContinuousStateCount() const { return m_ContinuousStateCount; }

    int32_t GetDiscreteStateSize() const { return m_DiscreteStateSize; }

    aircraft* GetAirData() const { return m_AirData; }

    void SetAirData(aircraft* airData) { m_AirData = airData; }

    telemetry* GetTelemetry() const { return m_Telemetry; }

    void SetTelemetry(telemetry* hub) { m_Telemetry = hub; }

    const qzstring& GetName() const { return m_Name; }

    void SetName(const qzstring& name) { m_Name = name; }

    bool IsAutoCreated() const { return m_AutoCreated; }

    void SetAutoCreated(bool autoCreated) { m_AutoCreated = autoCreated; }

    // The component pool; made on first use and never destroyed, so components that outlive main still
    // return their ids.
    static qzidpool& GetIDPool();

    static constexpr int32_t kIDPoolCount = 4096;
    static constexpr int32_t kIDPoolBase = 32;

protected:
    // Derived constructors size their states.
    void SetContinuousStateCount(int32_t count) { m_ContinuousStateCount = count; }

    void SetDiscreteStateSize(int32_t bytes) { m_DiscreteStateSize = bytes; }

private:
    int32_t m_ObjectID = 0;             // unique among live components
    int32_t m_StateOffset = 0;          // first continuous state in the group's state vector
    int32_t m_ContinuousStateCount = 0; // float64 states
    int32_t m_DiscreteStateSize = 0;    // bytes saved into snapshots
    aircraft* m_AirData = nullptr;      // not owned; set by the loader
    telemetry* m_Telemetry = nullptr;   // not owned; null when the model has no telemetry
    qzstring m_Name;
    bool m_AutoCreated = false; // made by the loader itself; left out when the definition is written
    bool m_NoSetStates = false;
    bool m_NoCompute = false;
    bool m_NoGetDerivatives = false;
    bool m_NoStepAccepted = false;
};
