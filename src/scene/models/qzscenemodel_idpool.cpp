#include "scene/models/qzscenemodel_idpool.h"

#include "core/sys/qzsysdebug.h"

#include <mutex>

qzscenemodel_idpool& qzscenemodel_idpool::GetProgramPool()
{
    static qzscenemodel_idpool pool;
    return pool;
}

int32_t qzscenemodel_idpool::Take()
{
    int32_t id = 0;
    {
        std::lock_guard<std::mutex> lock(m_Pool.GetMutex());
        id = m_Pool.GetID();
    }
    if (id >= 1 && id <= kMaxId)
    {
        return id;
    }
    // Back on the free list, so the pool stays as it was; freed IDs below it are handed out before it again.
    m_Pool.ReleaseID(id);
    qzsysdebug::Debug(true, "qzscene", "(no scene-model ID left: %d scene models are in use)\n", kMaxId);
    return -1;
}

void qzscenemodel_idpool::Give(int32_t id)
{
    if (id >= 1 && id <= kMaxId)
    {
        m_Pool.ReleaseID(id);
    }
}
