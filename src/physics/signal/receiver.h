#pragma once
#include "core/memory/qzlist.h"
#include "core/strings/qzstring.h"
#include "physics/model/qzuniverse.h"

#include <cstdint>

class qzcontrollerinterface;

// Where the pilot's controls enter a model: sixteen channel outputs that follow the controller's control
// functions named in ChannelInputNames. Bound to a controller by the model's AssignController; until then
// every refresh clears the channels. Owned by its model. Refresh runs on the compute thread (StepAccepted)
// and on the simulator's thread (Initialise, Refresh), which never overlap.
class receiver final : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(receiver, qzuniverse, "receiver");

    static constexpr uint32_t kChannelCount = 16;
    // Names 1 to 15 are looked up; the dual-rate switch follows the last used one.
    static constexpr uint32_t kNamedChannelCount = 15;

    receiver();
    ~receiver() override;

    static qztype& GetType() { return qztype::Get<receiver>(); }

    void StepAccepted(double* y) override;
    void Initialise() override;
    void Refresh() override;

    // Stores the controller and the model type and rebuilds the function hashes: the non-empty names of
    // channels 1 to 15 packed in order, then "Dual-Rate". A null controller changes nothing.
    void BindController(qzcontrollerinterface* controller, int32_t modelType);
    // Forgets the controller and its function hashes, so a controller about to be deleted is never read again.
    void UnbindController();

    // Name of channel index + 1; empty for an index from 16 on.
    const qzstring& GetChannelInputName(uint32_t index) const;
    void SetChannelInputName(uint32_t index, const qzstring& name); // index from 16 on: ignored

    double GetChannel(uint32_t index) const { return index < kChannelCount ? m_Channels[index] : 0.0; }

    double GetZeroChannel() const { return m_ZeroChannel; }

    qzcontrollerinterface* GetController() const { return m_Controller; }

    int32_t GetModelType() const { return m_ModelType; }

    const qzlist<uint64_t>& GetFunctionHashes() const { return m_FunctionHashes; }

private:
    qzstring m_ChannelInputNames[kChannelCount];   // control-function names; empty: no function
    double m_Channels[kChannelCount] = {};         // -1 .. 1
    double* m_ChannelTargets[kChannelCount] = {};  // where Refresh writes channel i: m_Channels[i]
    double m_ZeroChannel = 0.0;                    // always 0, for inputs that need a fixed zero
    qzcontrollerinterface* m_Controller = nullptr; // not owned; null until bound
    int32_t m_ModelType = 0;
    qzlist<uint64_t> m_FunctionHashes; // qzstringhash of the functions, in channel order
};
