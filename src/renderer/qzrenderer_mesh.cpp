/*
 * Hands a device mesh from one record to another and empties a record, with the object held by a
 * single owner throughout.
 */
#include "renderer/qzrenderer_mesh.h"

#include <utility>

void qzrenderer_mesh::Move(qzrenderer_mesh& source)
{
    // Without this test a self-move would end with the name cleared.
    if (this == &source)
    {
        return;
    }
    vertex_format = source.vertex_format;
    vertex_count = source.vertex_count;
    index_count = source.index_count;
    index_size = source.index_size;
    primitive = source.primitive;
    restart = source.restart;
    name = std::move(source.name);
    source.name = qzstring_u8();
    renderer_object = std::move(source.renderer_object);
}

void qzrenderer_mesh::Reset()
{
    renderer_object.reset();
    vertex_count = 0;
    index_count = 0;
    restart = 0;
    name = qzstring_u8();
}
