/*
 * Copies the pilot's control values from a bound controller into sixteen float64 channels that
 * other components read as inputs. BindController turns the configured names into a list of
 * hashes; Refresh asks the controller for the value of each hash, writes it to the channel at the
 * same list position and hands values and hashes to the telemetry. StepAccepted and Initialise
 * just call Refresh. Names are hashed only while binding, so a name set later has no effect until
 * the next BindController.
 */
#include "physics/signal/receiver.h"

#include "core/memory/qzmemory.h"
#include "core/strings/qzstringhash.h"
#include "core/types/qzmember_declare.h"
#include "physics/signal/qzcontrollerinterface.h"
#include "physics/signal/qzmember_plugable.h"
#include "physics/signal/telemetry.h"

namespace
{
constexpr uint32_t kFlagPlugable = 0x80000;

// Member names must outlive the type record, so they are literals.
constexpr qzstring_view kChannelNames[receiver::kChannelCount] = {
    "Channel1", "Channel2",  "Channel3",  "Channel4",  "Channel5",  "Channel6",  "Channel7",  "Channel8",
    "Channel9", "Channel10", "Channel11", "Channel12", "Channel13", "Channel14", "Channel15", "Channel16",
};
} // namespace

void receiver::DeclareMembers(qztype& type)
{
    type.AddMember(
        qzmemory_Create<qzmember_plugable>("ZeroChannel", kFlagPlugable, qzmember_OffsetOf(&receiver::m_ZeroChannel)));
    const int32_t channels = qzmember_OffsetOf(&receiver::m_Channels);
    for (uint32_t i = 0; i < kChannelCount; ++i)
    {
        // Channel i lies i * 8 bytes past the start of the array, so Channel3 is at 16.
        type.AddMember(qzmemory_Create<qzmember_plugable>(kChannelNames[i], kFlagPlugable,
                                                          channels + static_cast<int32_t>(i * sizeof(double))));
    }
    type.AddMember(qzmember_Declare("ChannelInputNames", &receiver::m_ChannelInputNames, 0));
}

QZ_REGISTER_TYPE(receiver);

receiver::receiver()
{
    for (uint32_t i = 0; i < kChannelCount; ++i)
    {
        m_ChannelTargets[i] = &m_Channels[i];
    }
}

receiver::~receiver()
{
    m_FunctionHashes.FreeAll();
}

void receiver::StepAccepted(double*)
{
    Refresh();
}

void receiver::Initialise()
{
    Refresh();
}

void receiver::Refresh()
{
    if (m_Controller == nullptr)
    {
        for (double* target : m_ChannelTargets)
        {
            *target = 0.0;
        }
        return;
    }

    float values[kChannelCount];
    const uint64_t* keys = m_FunctionHashes.data; // the hashes are the channels' keys
    // The limit keeps the writes inside values and the channels. Entries of values from used on
    // stay unset, which is why the telemetry is given used as its count.
    const uint64_t used = m_FunctionHashes.GetCount() < kChannelCount ? m_FunctionHashes.GetCount() : kChannelCount;
    for (uint64_t i = 0; i < used; ++i)
    {
        const float value = m_Controller->GetFunctionValue(keys[i]);
        *m_ChannelTargets[i] = static_cast<double>(value);
        values[i] = value;
    }
    if (telemetry* hub = GetTelemetry())
    {
        hub->CopyChannels(values, keys, static_cast<uint32_t>(used));
    }
}

void receiver::BindController(qzcontrollerinterface* controller, int32_t modelType)
{
    if (controller == nullptr)
    {
        return;
    }
    m_Controller = controller;
    m_ModelType = modelType;
    m_FunctionHashes.Clear();
    for (uint32_t i = 0; i < kNamedChannelCount; ++i)
    {
        // Empty names leave no gap: with names 1 and 3 set and 2 empty, Channel2 follows name 3
        // and Channel3 the dual-rate switch.
        if (!m_ChannelInputNames[i].IsEmpty())
        {
            m_FunctionHashes.PushBack(qzstringhash::FromString(m_ChannelInputNames[i]).value);
        }
    }
    m_FunctionHashes.PushBack(qzstringhash("Dual-Rate").value);
}

void receiver::UnbindController()
{
    // The channels keep their last values until the next Refresh finds no controller and zeroes
    // them.
    m_Controller = nullptr;
    m_FunctionHashes.Clear();
}

const qzstring& receiver::GetChannelInputName(uint32_t index) const
{
    // Static, so the returned reference stays valid after the call.
    static const qzstring kEmpty;
    return index < kChannelCount ? m_ChannelInputNames[index] : kEmpty;
}

void receiver::SetChannelInputName(uint32_t index, const qzstring& name)
{
    if (index < kChannelCount)
    {
        m_ChannelInputNames[index] = name;
    }
}
