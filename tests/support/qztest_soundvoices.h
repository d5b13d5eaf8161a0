#pragma once
#include "core/memory/qzmemory.h"
#include "core/strings/qzstring.h"
#include "physics/model/qzmodel.h"
#include "physics/model/qzmodel_services.h"
#include "physics/model/qzmodelmanager.h"
#include "physics/model/qzsound.h"
#include "physics/model/qzsound_voices.h"
#include "support/qztest_tempfolder.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

// Stand-ins for the sound objects' tests: a voice seam that records every call and keeps what plays, sound files
// as named tokens, and a model loaded from definition text with them. Installed for their lifetime. Tests only.
namespace qztest_soundvoices
{
struct call
{
    std::string what; // "play", "play3d", "update2d", "update3d", "stop"
    qzsoundinstance* instance = nullptr;
    bool loop = false;
    qzvector3d position;
    qzvector3d velocity;
    double speed = 0.0;
    double volume = 0.0;
};

class recorder : public qzsound_voices
{
public:
    recorder() { qzsound_voices::SetCurrent(this); }

    ~recorder() override { qzsound_voices::SetCurrent(nullptr); }

    recorder(const recorder&) = delete;
    recorder& operator=(const recorder&) = delete;

    bool IsPlaying(qzsoundinstance* instance) override { return playing.count(instance) != 0; }

    void Play(qzsoundinstance* instance, bool loop, double speed, double volume) override
    {
        playing.insert(instance);
        calls.push_back({"play", instance, loop, {}, {}, speed, volume});
    }

    void Play3D(qzsoundinstance* instance, bool loop, const qzvector3d& position, const qzvector3d& velocity,
                double speed, double volume) override
    {
        playing.insert(instance);
        calls.push_back({"play3d", instance, loop, position, velocity, speed, volume});
    }

    void Update2D(qzsoundinstance* instance, double speed, double volume) override
    {
        calls.push_back({"update2d", instance, false, {}, {}, speed, volume});
    }

    void Update3D(qzsoundinstance* instance, const qzvector3d& position, const qzvector3d& velocity, double speed,
                  double volume) override
    {
        calls.push_back({"update3d", instance, false, position, velocity, speed, volume});
    }

    void Stop(qzsoundinstance* instance) override
    {
        playing.erase(instance);
        calls.push_back({"stop", instance, false, {}, {}, 0.0, 0.0});
    }

    // The voice reached its end, as the system reports at the next IsPlaying.
    void End(qzsoundinstance* instance) { playing.erase(instance); }

    // The calls' kinds since the last Take, which empties the record.
    std::vector<std::string> Take()
    {
        std::vector<std::string> kinds;
        for (const call& c : calls)
        {
            kinds.push_back(c.what);
        }
        calls.clear();
        return kinds;
    }

    std::vector<call> calls;
    std::set<qzsoundinstance*> playing;
};

// Sound files as tokens: a name in `present` loads as a token of its own; the others are missing.
class files : public qzmodel_services
{
public:
    files() { qzmodel_services::Set(this); }

    ~files() override { qzmodel_services::Set(nullptr); }

    files(const files&) = delete;
    files& operator=(const files&) = delete;

    int32_t LoadGeometry(const qzstring&, const void*, qzxglscene_base&) const override { return 0; }

    uint64_t CountPatches(const qzlist<qzxglgeometry_base*>& geometries) const override { return geometries.count; }

    bool MergeNodeGeometries(qzlist<qzxglgeometry_base*>&, qzxglscene_base&) const override { return false; }

    void ShareMeshData(const qzlist<qzxglgeometry_base*>&) const override {}

    qzsoundinstance* LoadSound(const qzstring& name, const qzstring&, const qzstring&, bool) const override
    {
        const std::string text(name.begin(), name.end());
        requested.push_back(text);
        const auto found = std::find(present.begin(), present.end(), text);
        return found == present.end() ? nullptr : Token(text);
    }

    void DeleteSound(qzsoundinstance* instance) const override { deleted.push_back(instance); }

    // The instance that the named file loads as.
    qzsoundinstance* Token(const std::string& name) const
    {
        const auto found = std::find(present.begin(), present.end(), name);
        return found == present.end() ? nullptr : reinterpret_cast<qzsoundinstance*>(&tokens[found - present.begin()]);
    }

    std::vector<std::string> present;
    mutable std::vector<std::string> requested;
    mutable std::vector<qzsoundinstance*> deleted;
    mutable char tokens[16] = {};
};

inline qzstring Text(const std::string& text)
{
    return qzstring::ConstructFromChars(text.size(), text.c_str());
}

// Reads a definition whose sound section is `sounds` (blocks in the file's syntax) into target, written into folder;
// its sound objects load their files through the installed services.
inline bool LoadModel(qzmodel& target, const qztest_tempfolder& folder, const std::string& sounds)
{
    std::ofstream(folder.File("m.qzd")) << "<[file][][]\n<[section][dynamics][]\n"
                                        << "<[constant][][constant]\n<[string8][Name][Source]>\n>\n"
                                        << ">\n<[section][sound][]\n"
                                        << sounds << ">\n>\n";
    std::ofstream(folder.File("m.qzb")) << "mesh";
    return qzmodelmanager::LoadModel(target, 0, Text(folder.File("m.qzb")), Text(folder.File("m.qzd")), nullptr, 1.0,
                                     1.0, 1.0, false, false, Text("sounds/"), false);
}

// Queues one message under the model's id for the name and hands it over.
inline void Send(qzmodel& target, const char* name, std::initializer_list<double> values)
{
    std::vector<double> payload(values);
    const int32_t id = target.GetMessageID(qzstring::ConstructFromChars(std::strlen(name), name));
    target.QueueMessage(id, uint32_t(payload.size() * sizeof(double)), payload.data());
    target.DeliverMessages();
}

// A model of its own, loaded at construction.
struct model
{
    explicit model(const std::string& sounds) { loaded = LoadModel(value, folder, sounds); }

    ~model() { value.Clear(); }

    template <typename T> T* Find(const char* name)
    {
        for (qzsound* sound : value.GetSounds())
        {
            if (sound != nullptr && sound->GetName() == qzstring::ConstructFromChars(std::strlen(name), name))
            {
                return dynamic_cast<T*>(sound);
            }
        }
        return nullptr;
    }

    void Send(const char* name, std::initializer_list<double> values) { qztest_soundvoices::Send(value, name, values); }

    qztest_tempfolder folder{"qztest_soundvoices"};
    qzmodel value;
    bool loaded = false;
};
} // namespace qztest_soundvoices
