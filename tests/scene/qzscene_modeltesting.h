#pragma once
#include "core/strings/qzstring_path.h"
#include "physics/model/qzmodel.h"
#include "physics/model/qzuniverse.h"
#include "physics/visual/qzdebugdraw.h"
#include "physics/visual/qzgraphics.h"
#include "physics/visual/qzxglgeometry_base.h"
#include "physics/visual/qzxglscene_base.h"
#include "scene/models/qzscene_modelservices.h"
#include "scene/qzscene.h"

#include <functional>
#include <string>
#include <vector>

// Fixtures of the model-loading and model-stepping tests: a loader stand-in that records what it is asked and
// builds the model a test describes, a component that counts what the stepping does to it, and a geometry with
// a given box. Tests only.
namespace qzscene_modeltesting
{
inline std::string Narrow(const qzstring& text)
{
    std::string result;
    for (char16_t unit : text)
    {
        result.push_back(char(unit));
    }
    return result;
}

inline qzstring_path Path(const std::string& text)
{
    return qzstring_path::ConstructFromChars(text.size(), text.c_str());
}

// A geometry whose box is given.
class boxgeometry : public qzxglgeometry_base
{
public:
    boxgeometry(const qzvector3d& low, const qzvector3d& high)
        : m_Low(low)
        , m_High(high)
    {
    }

    bool GetBoundingBox(qzvector3d& minimum, qzvector3d& maximum) override
    {
        minimum = m_Low;
        maximum = m_High;
        return true;
    }

private:
    qzvector3d m_Low;
    qzvector3d m_High;
};

// Counts the stepping's calls; each sub-step moves its states by its step count (a derivative of 1).
class countingcomponent : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(countingcomponent, qzuniverse, "qztest_countingcomponent");

    explicit countingcomponent(int32_t states, int32_t discreteBytes = 0)
    {
        SetContinuousStateCount(states);
        SetDiscreteStateSize(discreteBytes);
    }

    void DescribeStates(int32_t* kinds) override
    {
        for (int32_t i = 0; i < GetContinuousStateCount(); ++i)
        {
            kinds[i] = 0;
        }
    }

    void GetStates(double* y) override
    {
        offsets.push_back(GetStateOffset());
        for (int32_t i = 0; i < GetContinuousStateCount(); ++i)
        {
            y[i] = 0.0;
        }
    }

    void Compute(double t) override
    {
        times.push_back(t);
        recording.push_back(qzdebugdraw::Get().IsRecording());
    }

    void GetDerivatives(double, const double*, double* dy) override
    {
        for (int32_t i = 0; i < GetContinuousStateCount(); ++i)
        {
            dy[i] = 1.0;
        }
    }

    void CollideStatic(double timeSpan) override { spans.push_back(timeSpan); }

    void EndStep() override { ++end_steps; }

    std::vector<int32_t> offsets;
    std::vector<double> times; // of each derivative evaluation
    std::vector<bool> recording;
    std::vector<double> spans;
    int32_t end_steps = 0;
};

inline void countingcomponent::DeclareMembers(qztype&)
{
}

// The loader stand-in: records each request, fails when told to and otherwise lets the test build the model.
class fakeservices : public qzscene_modelservices
{
public:
    fakeservices() { qzscene_modelservices::Set(this); }

    ~fakeservices() override { qzscene_modelservices::Set(nullptr); }

    fakeservices(const fakeservices&) = delete;
    fakeservices& operator=(const fakeservices&) = delete;

    bool LoadModel(qzmodel& model, const qzscene_modelload& load) const override
    {
        loads.push_back(load);
        geometry_paths.push_back(Narrow(load.geometry_path));
        definition_paths.push_back(Narrow(load.definition_path));
        if (fail)
        {
            return false;
        }
        if (build)
        {
            build(model);
        }
        return true;
    }

    void FinishLoading(qzmodel&, uint8_t) const override { ++finished; }

    void SetUpDraw(qzmodel& model, qzlist<qzscene_modeldrawentry>& entries) const override
    {
        for (const qzscene_modeldrawentry& entry : draw_entries)
        {
            qzscene_modeldrawentry copy = entry;
            if (copy.node == nullptr && model.GetVisualNodes().count != 0)
            {
                copy.node = model.GetVisualNodes().data[0];
            }
            entries.PushBack(copy);
        }
    }

    bool fail = false;
    std::function<void(qzmodel&)> build;
    std::vector<qzscene_modeldrawentry> draw_entries;
    mutable std::vector<qzscene_modelload> loads;
    mutable std::vector<std::string> geometry_paths;
    mutable std::vector<std::string> definition_paths;
    mutable int32_t finished = 0;
};

// A scene that removes (and so destroys) the models still placed in it when the test ends.
class modelscene : public qzscene
{
public:
    modelscene()
        : qzscene(nullptr)
    {
    }

    ~modelscene()
    {
        while (models.count != 0)
        {
            RemoveSceneModel(models.data[models.count - 1]);
        }
    }
};

// One visual node over one geometry of the given box, both owned by the model.
inline void AddBoxNode(qzmodel& model, const qzvector3d& low, const qzvector3d& high)
{
    boxgeometry* geometry = new boxgeometry(low, high);
    model.GetGeometry().geometries.PushBack(geometry);
    qzgraphics* node = new qzgraphics();
    node->GetGeometries().PushBack(geometry);
    model.GetVisualNodes().PushBack(node);
}
} // namespace qzscene_modeltesting
