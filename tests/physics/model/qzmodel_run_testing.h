#pragma once
#include "core/memory/qzmemory.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_path.h"
#include "core/sys/qzsysfile_utf8.h"
#include "file/qzpropertyhandler_model.h"
#include "file/qzpropertyparser.h"
#include "physics/bodies/rigidbody_testing.h"
#include "physics/model/qzmodel.h"
#include "physics/model/qzmodel_bodycomposites.h"
#include "physics/model/qzmodel_classtest.h"
#include "physics/model/qzmodel_composites.h"
#include "physics/model/qzuniverse.h"

#include <cstdint>
#include <string_view>

// A model read from definition text as the loader reads a file, then linked, initialised, completed with the
// body composites and stepped headless. Shared by the model tests and the definition fuzz target; one at a
// time, since it installs the composites process-wide for its lifetime.
class qzmodel_testrun
{
public:
    // finish: completed as the model loader completes a model (air data, dependent objects, the initial snapshot)
    // through qzmodel::FinishLoading, instead of only the body composites.
    explicit qzmodel_testrun(std::string_view text, bool finish = false)
    {
        qzmodel_composites::Set(&m_Composites);
        qzstring decoded;
        const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
        qzsysfile_DecodeText(bytes, bytes + text.size(), decoded);
        model.SetWarningFlag(true);
        {
            qzpropertyparser parser;
            parser.Push(qzmemory_Create<qzpropertyhandler_model>(parser, model));
            m_Read = parser.ParseText(decoded, qzstring_path::ConstructFromChars(9, "model.qzd"));
        }
        for (const qzmodel_link& link : model.GetComponentLinks())
        {
            model.LinkComponentProperty(link);
        }
        for (qzuniverse* component : model.GetComponents())
        {
            if (finish)
            {
                component->SetAirData(model.GetAirData());
            }
            component->Initialise();
        }
        if (finish)
        {
            for (qzuniverse* component : model.GetComponents())
            {
                component->RegisterMessages(model);
            }
            model.FinishLoading(false);
        }
        else
        {
            model.BuildBodySystems();
            model.BuildMultibodyJoints(false);
            model.CreateHulls();
        }
        for (qzuniverse* component : model.GetComponents())
        {
            m_Stepper.Add(component);
        }
        m_Stepper.Prepare();
    }

    ~qzmodel_testrun() { qzmodel_composites::Set(nullptr); }

    qzmodel_testrun(const qzmodel_testrun&) = delete;
    qzmodel_testrun& operator=(const qzmodel_testrun&) = delete;

    bool IsRead() const { return m_Read; }

    // count physics steps of h seconds over every component the completed model holds.
    void Step(double h, int count)
    {
        for (int i = 0; i < count; ++i)
        {
            m_Stepper.Step(h);
        }
    }

    template <typename C> C* Find(const char* name) const
    {
        return qzuniverse_As<C>(model.FindComponent(qzstring::ConstructFromChars(1024, name)));
    }

    qzmodel model;

private:
    qzmodel_bodycomposites m_Composites;
    body_stepper m_Stepper;
    bool m_Read = false;
};
