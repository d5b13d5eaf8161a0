#pragma once
#include "core/memory/qzlist.h"

#include <cstdint>

class qzrenderer_resource;

// Two lists of storage buffers (one entry per frame in flight) and the entry in use: the back ends bind the
// current entry of each list to storage bindings 0 and 1 for every program. Owned by its user, not by the
// renderer; render thread.
struct qzrenderer_storagebufferset
{
    uint32_t current = 0;
    qzlist<qzrenderer_resource*> first;  // binding 0; not owned
    qzlist<qzrenderer_resource*> second; // binding 1; not owned
};
