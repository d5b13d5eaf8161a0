/*
 * Keeps a process-wide table from kind to back-end factory and presence test, guarded by one
 * mutex. Register fills it, Create makes a back end from it and IsAnyHeadsetPresent asks the tests
 * in order of kind until one says yes.
 */
#include "system/qzsysvr_backend.h"

#include <map>
#include <mutex>
#include <utility>

namespace
{
struct qzsysvr_registration
{
    qzsysvr_backend::factory create;
    qzsysvr_backend::detector present;
};

std::mutex& RegistryLock()
{
    // Built on first use, so Register also works from static initialisers that run before this
    // file's own.
    static std::mutex lock;
    return lock;
}

std::map<int32_t, qzsysvr_registration>& Registry()
{
    static std::map<int32_t, qzsysvr_registration> registry;
    return registry;
}

} // namespace

void qzsysvr_backend::Register(int32_t kind, factory create, detector present)
{
    std::lock_guard<std::mutex> guard(RegistryLock());
    if (!create)
    {
        Registry().erase(kind);
        return;
    }
    Registry()[kind] = qzsysvr_registration{std::move(create), std::move(present)};
}

std::unique_ptr<qzsysvr_backend> qzsysvr_backend::Create(int32_t kind)
{
    factory create;
    {
        std::lock_guard<std::mutex> guard(RegistryLock());
        const auto found = Registry().find(kind);
        if (found == Registry().end())
        {
            return nullptr;
        }
        create = found->second.create;
    }
    // Called on a copy after the lock is gone: the mutex is not recursive, so a factory that
    // registers something would otherwise deadlock.
    return create();
}

bool qzsysvr_backend::IsAnyHeadsetPresent()
{
    std::vector<detector> detectors;
    {
        std::lock_guard<std::mutex> guard(RegistryLock());
        for (const auto& [kind, registration] : Registry())
        {
            if (registration.present)
            {
                detectors.push_back(registration.present);
            }
        }
    }
    // Outside the lock: a runtime's detection may take a while.
    for (const detector& present : detectors)
    {
        if (present())
        {
            return true;
        }
    }
    return false;
}
