#pragma once
#include "physics/model/qzidpool.h"

#include <cstdint>

// The scene models' IDs, a space of their own: 1 to 32 at first, lowest first, doubling when all are in use, and a
// returned ID handed out next. Message routing carries only the low 8 bits of a scene-model ID, so more than 255
// live models would route one model's messages to another: the pool refuses them. The program's one pool lives
// from static initialisation to exit; any thread (its own lock).
class qzscenemodel_idpool
{
public:
    static constexpr int32_t kInitialIds = 32;
    static constexpr int32_t kMaxId = 255;

    qzscenemodel_idpool() = default;
    qzscenemodel_idpool(const qzscenemodel_idpool&) = delete;
    qzscenemodel_idpool& operator=(const qzscenemodel_idpool&) = delete;

    static qzscenemodel_idpool& GetProgramPool();

    // The next ID, or -1 (logged) when 255 IDs are in use.
    int32_t Take();
    void Give(int32_t id); // IDs the pool never handed out are ignored

private:
    qzidpool m_Pool{kInitialIds, 0};
};
