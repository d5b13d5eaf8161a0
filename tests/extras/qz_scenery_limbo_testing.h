#pragma once
#include "core/strings/qzstring.h"
#include "sim/qzsim_aircrafthost.h"
#include "sim/qzsim_fakemodel.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

// The scene's model loader for the limbo and balloon tests: every request loads a fake model into the fake scene
// under a new id, unless its definition name is listed as missing; added and removed models are recorded.
// Installed as the simulator's aircraft host for its lifetime. Tests only.
class limbo_fakehost : public qzsim_aircrafthost
{
public:
    explicit limbo_fakehost(qzsim_fakescene& fakeScene)
        : m_Scene(fakeScene)
    {
        qzsim::SetAircraftHost(this);
    }

    ~limbo_fakehost() override { qzsim::SetAircraftHost(nullptr); }

    limbo_fakehost(const limbo_fakehost&) = delete;
    limbo_fakehost& operator=(const limbo_fakehost&) = delete;

    int32_t LoadModelWithCollision(const qzsim_modelrequest& request) override
    {
        requests.push_back(request);
        if (missing.count(Plain(request.configuration)) != 0)
        {
            return -1;
        }
        return next_id++;
    }

    void AddSceneModel(int32_t id, bool, bool group1, bool, bool) override
    {
        qzsim_fakemodel& model = m_Scene.models[id];
        model.position = {};
        model.reach = 0.3;
        added.push_back(id);
        in_group1 += group1 ? 1 : 0;
    }

    void RemoveSceneModel(int32_t id) override
    {
        m_Scene.models.erase(id);
        removed.push_back(id);
    }

    static std::string Plain(const qzstring& text)
    {
        std::string out;
        for (uint64_t i = 0; i < text.GetLength(); ++i)
        {
            out.push_back(char(text.GetData()[i]));
        }
        return out;
    }

    std::set<std::string> missing; // definition names that do not load
    std::vector<qzsim_modelrequest> requests;
    std::vector<int32_t> added;
    std::vector<int32_t> removed;
    int32_t in_group1 = 0;
    int32_t next_id = 20;

private:
    qzsim_fakescene& m_Scene;
};
