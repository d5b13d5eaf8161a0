/*
 * Connects an input controller to a loaded model's receiver component and disconnects it again.
 * Assigning binds the first receiver, then rebuilds the model information's text of used input
 * channels from the names that receiver reports.
 */
#include "physics/model/qzmodel_assigncontroller.h"

#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"
#include "core/sys/qzsysdebug.h"
#include "core/types/qztype.h"
#include "physics/model/qzmodel.h"
#include "physics/signal/receiver.h"

#include <cstdint>

namespace
{
constexpr qzstring_view kAssignControllerModule = "qzmodelmanager";

// First match in list order, derived classes included; merged bodies are not searched. Null when
// the model has no receiver.
receiver* FindReceiver(qzmodel& model)
{
    for (qzuniverse* component : model.GetComponents())
    {
        if (component != nullptr && component->GetObjectType().IsDerivedFrom(receiver::GetType()))
        {
            return static_cast<receiver*>(component);
        }
    }
    return nullptr;
}
} // namespace

bool qzmodel_AssignController(qzmodel& model, qzcontrollerinterface* controller, int32_t modelType)
{
    qzstring& used = model.GetInformation().m_UsedInputChannels;
    // Emptied before the search, so a failed assignment leaves no channel names from an earlier
    // one.
    used = qzstring();
    receiver* bound = FindReceiver(model);
    if (bound == nullptr)
    {
        qzsysdebug::Debug(true, kAssignControllerModule, "failed to create qzreceiver\n");
        return false;
    }
    bound->BindController(controller, modelType);
    // The log names the controller by the low half of its address: enough to tell two apart in one run.
    const auto controllerKey = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(controller));
    qzsysdebug::Debug(false, kAssignControllerModule, "assigning controller '%u' and modeltype=%u to receiver\n",
                      controllerKey, static_cast<uint32_t>(modelType));

    // "unused" marks a channel the model ignores: it is still looked up, only left out of this text.
    const qzstring unused("unused");
    for (uint32_t i = 0; i < receiver::kChannelCount; ++i)
    {
        const qzstring& name = bound->GetChannelInputName(i);
        if (!name.IsEmpty() && !(name == unused))
        {
            // A space before each name and one after the last put every name between spaces:
            // "Aileron", "unused", "Gear" give " Aileron Gear ". With no names the text stays
            // empty.
            used.AppendChars(1, " ");
            used.Append(name);
        }
    }
    if (!used.IsEmpty())
    {
        used.AppendChars(1, " ");
    }
    qzsysdebug::Debug(false, kAssignControllerModule, "model input channel %s\n", used);
    return true;
}

// Unbinds every receiver in the component list, not just the first, and leaves the used-channel
// text as it was.
void qzmodel_UnbindController(qzmodel& model)
{
    for (qzuniverse* component : model.GetComponents())
    {
        if (component != nullptr && component->GetObjectType().IsDerivedFrom(receiver::GetType()))
        {
            static_cast<receiver*>(component)->UnbindController();
        }
    }
}
