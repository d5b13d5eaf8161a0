/*
 * Swaps the program's sound system for a recorder. LoadSound creates instances that the object
 * owns and files their names beside them; Play looks an instance up again, so a test compares
 * names and numbers instead of pointers. The other overrides do nothing or give fixed answers,
 * apart from the release count. Pointers handed out by LoadSound dangle once the object is
 * destroyed.
 */
#pragma once
#include "core/qzstring_path.h"
#include "core/qzstring_u8.h"
#include "system/qzsoundinstance.h"
#include "system/qzsyssound.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

// The sound system of the contest tests: only the listed ".tsb" files exist, loading one makes an instance named
// after it, and every plain play is kept with its arguments. Installed as the current system while it lives.
// Tests only.
class qztest_extrassound final : public qzsyssound
{
public:
    struct play
    {
        std::string name;
        bool loop;
        double speed;
        double volume;
    };

    // m_Before is read before SetCurrent replaces the current system, so nested fakes must be
    // destroyed in reverse order of construction.
    explicit qztest_extrassound(std::vector<std::string> available)
        : m_Available(std::move(available))
        , m_Before(qzsyssound::GetCurrent())
    {
        qzsyssound::SetCurrent(this);
    }

    ~qztest_extrassound() override { qzsyssound::SetCurrent(m_Before); }

    qztest_extrassound(const qztest_extrassound&) = delete;
    qztest_extrassound& operator=(const qztest_extrassound&) = delete;

    bool LoadSound(qzsoundinstance*& holder, const qzstring_u8& name, const qzstring_path&, const qzstring_path&,
                   bool) override
    {
        qzstring_u8 copy = name;
        std::string file = copy.GetTerminatedData();
        // The last extension is swapped, so "beep.wav" is looked up as "beep.tsb"; a name without
        // a dot just gains ".tsb".
        file = file.substr(0, file.rfind('.')) + ".tsb";
        if (std::find(m_Available.begin(), m_Available.end(), file) == m_Available.end())
        {
            // On failure the caller's holder keeps its old value.
            return false;
        }
        // Both lists grow together, since NameOf pairs them by index. Loading a file twice gives
        // two instances with one name.
        m_Instances.push_back(std::make_unique<qzsoundinstance>(qzstring_path()));
        m_Names.push_back(file);
        holder = m_Instances.back().get();
        return true;
    }

    void Play(qzsoundinstance* instance, bool loop, double speed, double volume) override
    {
        played.push_back({NameOf(instance), loop, speed, volume});
    }

    // The instance stays alive after a release, so playing it later still resolves to its name.
    void ReleaseSound(qzsoundinstance*) override { ++released; }

    bool Init() override { return true; }

    void Shutdown() override {}

    bool IsEnabled() override { return true; }

    void SetListenerOrigin(const qzvector3d&) override {}

    void SetListener(const qzvector3d&, const qzvector3d&, const qzvector3d&, const qzvector3d&) override {}

    bool IsPlaying(qzsoundinstance*) override { return false; }

    void PlayDirectional(qzsoundinstance*, bool, const qzsoundemitter&, double, double) override {}

    void Play3D(qzsoundinstance*, bool, const qzvector3d&, const qzvector3d&, double, double) override {}

    void UpdateDirectional(qzsoundinstance*, const qzsoundemitter&, double, double) override {}

    void Update3D(qzsoundinstance*, const qzvector3d&, const qzvector3d&, double, double) override {}

    void Update() override {}

    void Update2D(qzsoundinstance*, double, double) override {}

    void Stop(qzsoundinstance*) override {}

    void SetMasterVolume(double) override {}

    double GetMasterVolume() override { return 1.0; }

    void Enable() override {}

    void Disable() override {}

    std::vector<play> played;
    int released = 0;

private:
    std::string NameOf(const qzsoundinstance* instance) const
    {
        for (size_t i = 0; i < m_Instances.size(); ++i)
        {
            if (m_Instances[i].get() == instance)
            {
                return m_Names[i];
            }
        }
        // Reached for null or for an instance this object did not make.
        return "?";
    }

    std::vector<std::string> m_Available;
    qzsyssound* m_Before = nullptr;
    std::vector<std::unique_ptr<qzsoundinstance>> m_Instances;
    std::vector<std::string> m_Names;
};
