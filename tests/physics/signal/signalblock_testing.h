#pragma once
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_path.h"
#include "core/strings/qzstring_u8.h"
#include "core/types/qzmemberbase.h"
#include "core/types/qztype.h"
#include "physics/model/qzmodel.h"
#include "physics/model/qzmodel_link.h"
#include "physics/model/qzuniverse.h"
#include "physics/model/qzuniverse_callbacks.h"
#include "physics/model/qzuniverse_integrateeuler.h"
#include "physics/signal/constant.h"
#include "support/qztest_tempfolder.h"

#include <fstream>
#include <string>
#include <vector>

// A tiny model of signal blocks read from definition text the way the loader reads one: created by type name,
// linked by name, given the air data, initialised, registered and snapshotted at time 0.
class signal_model
{
public:
    // blocks: the entries of the dynamics section.
    explicit signal_model(const std::string& blocks, int32_t modelID = 0)
    {
        qztest_tempfolder folder("signalblocks");
        const std::string path = folder.File("blocks.qzd");
        std::ofstream(path) << "<[file][][]\n    <[section][dynamics][]\n" << blocks << "    >\n>\n";
        model.SetModelID(modelID);
        loaded = model.LoadDynamics(qzstring_path::ConstructFromChars(path.size(), path.c_str()));
        for (const qzmodel_link& link : model.GetComponentLinks())
        {
            model.LinkComponentProperty(link);
        }
        for (qzuniverse* component : model.GetComponents())
        {
            component->SetAirData(model.GetAirData());
            component->Initialise();
            component->RegisterMessages(model);
        }
        model.CaptureInitialStates();
    }

    template <typename T> T& Get(const char* name)
    {
        return *static_cast<T*>(
            model.FindComponent(qzstring::ConstructFromBytes(qzstring_u8::ConstructFromCString(name))));
    }

    // Sub-steps of the model's components as the physics step runs them.
    void Integrate(double h, int32_t steps)
    {
        qzlist<qzuniverse*>& list = model.GetComponents();
        const int32_t n = qzuniverse_AssignStateOffsets(list);
        std::vector<int32_t> kinds(static_cast<size_t>(n) + 1, 0);
        std::vector<double> y(static_cast<size_t>(n) + 1, 0.0);
        std::vector<double> work(static_cast<size_t>(n) + 1, 0.0);
        qzuniverse_DescribeStates(list, kinds.data());
        qzuniverse_GetStates(list, y.data());
        qzuniverse_IntegrateEuler(qzuniverse_ComputeDerivatives, qzuniverse_StepAccepted, 0.0, h, steps, n, y.data(),
                                  nullptr, nullptr, &list, nullptr, work.data(), nullptr, kinds.data(), 15);
    }

    qzmodel model;
    bool loaded = false;
};

// One block entry of a definition: type, name and property lines such as "<[input][Input0][c.Output]>".
inline std::string Block(const std::string& type, const std::string& name, const std::vector<std::string>& lines = {})
{
    std::string text = "        <[" + type + "][][" + type + "]\n            <[string8][Name][" + name + "]>\n";
    for (const std::string& line : lines)
    {
        text += "            " + line + "\n";
    }
    return text + "        >\n";
}

// The keys of a type's members in registration order.
inline std::vector<std::string> MemberNames(const qztype& type)
{
    std::vector<std::string> names;
    for (const qzmemberbase* member : type.GetMembers())
    {
        names.emplace_back(member->GetName().GetText(), member->GetName().GetLength());
    }
    return names;
}

// Writes a constant's value as its Value property does (also values that have no text form, such as NaN).
inline void SetConstant(constant& block, double value)
{
    *static_cast<double*>(constant::GetType().FindProperty("Value", 5)->GetAddress(&block)) = value;
}
