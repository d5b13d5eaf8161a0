#pragma once
#include "core/strings/qzstring_u8.h"
#include "renderer/qzrenderer_resource.h"
#include "renderer/qzrenderer_state.h"

#include <memory>

// A caller's command-buffer record ("cb_render", "cb_shadow_maps", ...): the render state the back end makes
// for it on first use and an optional deferred command list, both owned here and made by the back end. The
// OpenGL back end ignores it. Owned by its drawer; used by one thread at a time.
class qzrenderer_commandbuffer
{
public:
    explicit qzrenderer_commandbuffer(const qzstring_u8& recordName)
        : name(recordName)
    {
    }

    std::unique_ptr<qzrenderer_state> state;       // null until the back end first begins the record
    std::unique_ptr<qzrenderer_resource> deferred; // null unless the record was made deferred
    qzstring_u8 name;
};
