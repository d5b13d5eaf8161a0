/*
 * Owns the one cache instance and sends the colour mask and clear colour to GL only when they
 * differ from what is cached. Create tears down the existing cache before making the next, and
 * Destroy releases the GL objects before dropping the instance, so both need the context current
 * while such objects exist. Get returns the pointer without making a cache.
 */
#include "renderer/opengl/qzrenderer_opengl_statecache.h"

#include "renderer/opengl/qzrenderer_opengl_streambuffer.h"
#include "renderer/opengl/qzwinogl_functions.h"
#include "renderer/qzrenderer_mesh.h"

#include <algorithm>
#include <atomic>

namespace
{
std::unique_ptr<qzrenderer_opengl_statecache> instance;
std::atomic<int32_t> live = 0;
} // namespace

qzrenderer_opengl_statecache::qzrenderer_opengl_statecache()
{
    ++live;
}

qzrenderer_opengl_statecache::~qzrenderer_opengl_statecache()
{
    ReleaseObjects();
    --live;
}

// Runs twice on the Destroy path, there and again in the destructor; zeroed names and emptied
// lists leave the second run nothing to delete.
void qzrenderer_opengl_statecache::ReleaseObjects()
{
    render_pass_name.Clear();
    if (dummy_vertex_array != 0)
    {
        qzgl().glDeleteVertexArrays(1, &dummy_vertex_array);
        // GL reverts to binding 0 when the bound vertex array is deleted, so the cached binding
        // must follow.
        vertex_array = vertex_array == dummy_vertex_array ? 0 : vertex_array;
        dummy_vertex_array = 0;
    }
    if (blank_texture != 0)
    {
        qzgl().glDeleteTextures(1, &blank_texture);
        std::replace(std::begin(textures), std::end(textures), blank_texture, 0u);
        blank_texture = 0;
    }
    stream_buffers.clear();
    for (std::vector<std::unique_ptr<qzrenderer_mesh>>& meshes : ring_meshes)
    {
        meshes.clear();
    }
}

qzrenderer_opengl_statecache* qzrenderer_opengl_statecache::Get()
{
    return instance.get();
}

qzrenderer_opengl_statecache& qzrenderer_opengl_statecache::Create()
{
    Destroy();
    instance = std::make_unique<qzrenderer_opengl_statecache>();
    return *instance;
}

void qzrenderer_opengl_statecache::Destroy()
{
    if (instance != nullptr)
    {
        // The objects go while the cache is still reachable, so that they can keep it up to date as they go.
        instance->ReleaseObjects();
        instance.reset();
    }
}

int32_t qzrenderer_opengl_statecache::GetLiveCount()
{
    return live.load();
}

void qzrenderer_opengl_statecache::ForgetVertexFormat()
{
    vertex_format = 0;
    vertex_stride = 0;
    vertex_offset = 0;
}

void qzrenderer_opengl_statecache::SuppressColorWrites(bool suppress)
{
    if (suppress == color_writes_suppressed)
    {
        return;
    }
    color_writes_suppressed = suppress;
    // With color_mask {true, true, true, false}, lifting suppression sends on, on, on, off;
    // color_mask itself is only read.
    const auto on = [&](int c) { return !suppress && color_mask[c] ? GLboolean(GL_TRUE) : GLboolean(GL_FALSE); };
    qzgl().glColorMask(on(0), on(1), on(2), on(3));
}

void qzrenderer_opengl_statecache::SetClearColor(const float color[4])
{
    if (std::equal(color, color + 4, clear_color))
    {
        return;
    }
    std::copy(color, color + 4, clear_color);
    qzgl().glClearColor(color[0], color[1], color[2], color[3]);
}
