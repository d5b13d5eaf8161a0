#pragma once
#include "core/memory/qzmemory.h"
#include "core/strings/qzstring_path.h"
#include "core/strings/qzstring_u8.h"
#include "support/qztest_transcript.h"
#include "system/qzsoundinstance.h"
#include "system/qzsyssound.h"

#include <cstdint>
#include <string>
#include <vector>

// The sound system while it lives (the one before comes back after): every load succeeds, except of a name in
// missing, and makes an instance keyed by the name as given; plain plays and stops are recorded, and written to the
// transcript when one is given. Nothing sounds. Tests only.
class qztest_soundrecorder final : public qzsyssound
{
public:
    struct call
    {
        std::string what; // "play" or "stop"
        std::string name;
        bool loop = false;
        double speed = 0.0;
        double volume = 0.0;
    };

    explicit qztest_soundrecorder(qztest_transcript* transcript = nullptr)
        : m_Transcript(transcript)
        , m_Previous(qzsyssound::GetCurrent())
    {
        qzsyssound::SetCurrent(this);
    }

    ~qztest_soundrecorder() override { qzsyssound::SetCurrent(m_Previous); }

    qztest_soundrecorder(const qztest_soundrecorder&) = delete;
    qztest_soundrecorder& operator=(const qztest_soundrecorder&) = delete;

    bool LoadSound(qzsoundinstance*& holder, const qzstring_u8& name, const qzstring_path&, const qzstring_path&,
                   bool) override
    {
        const std::string text(name.GetData(), name.GetLength());
        loads.push_back(text);
        for (const std::string& absent : missing)
        {
            if (absent == text)
            {
                return false;
            }
        }
        qzsoundinstance* instance = qzmemory_Create<qzsoundinstance>(qzstring_path::ConstructFromBytes(name));
        if (instance == nullptr)
        {
            return false;
        }
        qzsoundinstance_Delete(holder, this);
        holder = instance;
        return true;
    }

    void Play(qzsoundinstance* instance, bool loop, double speed, double volume) override
    {
        instance->m_Playing = true;
        Record({"play", NameOf(*instance), loop, speed, volume});
    }

    void Stop(qzsoundinstance* instance) override
    {
        instance->m_Playing = false;
        Record({"stop", NameOf(*instance), false, 0.0, 0.0});
    }

    bool IsPlaying(qzsoundinstance* instance) override { return instance->m_Playing; }

    void ReleaseSound(qzsoundinstance*) override {}

    bool Init() override { return true; }

    void Shutdown() override {}

    bool IsEnabled() override { return enabled; }

    void SetListenerOrigin(const qzvector3d&) override {}

    void SetListener(const qzvector3d&, const qzvector3d&, const qzvector3d&, const qzvector3d&) override {}

    void PlayDirectional(qzsoundinstance*, bool, const qzsoundemitter&, double, double) override {}

    void Play3D(qzsoundinstance*, bool, const qzvector3d&, const qzvector3d&, double, double) override {}

    void UpdateDirectional(qzsoundinstance*, const qzsoundemitter&, double, double) override {}

    void Update3D(qzsoundinstance*, const qzvector3d&, const qzvector3d&, double, double) override {}

    void Update() override {}

    void Update2D(qzsoundinstance*, double, double) override {}

    void SetMasterVolume(double) override {}

    double GetMasterVolume() override { return 1.0; }

    void Enable() override
    {
        enabled = true;
        ++enables;
    }

    void Disable() override
    {
        enabled = false;
        ++disables;
    }

    std::vector<std::string> missing; // names whose load fails
    std::vector<std::string> loads;   // every name asked for, in order
    std::vector<call> calls;
    bool enabled = true; // switched by Enable and Disable, which are counted
    int32_t enables = 0;
    int32_t disables = 0;

private:
    // Names are ASCII file names.
    static std::string NameOf(const qzsoundinstance& instance)
    {
        std::string name;
        for (uint64_t i = 0; i < instance.m_Key.GetLength(); ++i)
        {
            name.push_back(char(instance.m_Key.GetData()[i]));
        }
        return name;
    }

    void Record(const call& c)
    {
        calls.push_back(c);
        if (m_Transcript != nullptr)
        {
            m_Transcript->Sound(c.what, c.name, c.loop, c.speed, c.volume);
        }
    }

    qztest_transcript* m_Transcript; // not owned
    qzsyssound* m_Previous;
};
