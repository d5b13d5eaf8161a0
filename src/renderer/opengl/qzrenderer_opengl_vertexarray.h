#pragma once
#include "renderer/qzrenderer_resource.h"

#include <cstdint>

class qzxglvertexformat;

// The OpenGL object of a mesh: a vertex array with its vertex buffer and 16- or 32-bit index buffer. The mesh and
// streaming code make and fill the buffers; this binds the vertex array, points the attributes at a vertex format
// and writes into the buffers, every bind through the state cache so unchanged state costs no GL call. Owned by its
// mesh record; render thread, context current.
class qzrenderer_opengl_vertexarray : public qzrenderer_resource
{
public:
    // With create, the GL vertex array is made and bound at once (a fresh one has no attribute enabled).
    explicit qzrenderer_opengl_vertexarray(bool create);
    ~qzrenderer_opengl_vertexarray() override; // deletes the vertex array and both buffers

    // Makes the object's vertex state current: its vertex array with the format recorded in it, or, without one,
    // its two buffers.
    void Bind();
    // Points the attributes at the format, the first vertex at byte firstVertexOffset. Nothing when that format at
    // that offset is current and force is clear.
    void SetVertexFormat(const qzxglvertexformat& format, uint32_t firstVertexOffset, bool force);
    // Binds buffer as the element buffer of this object's vertex array (binding it first). The binding stays with
    // the vertex array, so the object keeps track of it: draws with another mesh's indices leave theirs behind.
    void BindElements(uint32_t buffer);
    // Writes bytes at byte offset; nothing at all when the range passes the end of the vertex buffer.
    void UpdateVertices(uint32_t offset, const void* data, uint32_t bytes);
    // Vertex bytes (none when vertices is null) and 16-bit indices from index firstIndex; nothing at all when
    // either range passes the end of its buffer.
    void Update(uint32_t vertexOffset, const void* vertices, uint32_t vertexBytes, uint32_t firstIndex,
                uint32_t indexCount, const uint16_t* indices);
    // Counts the two buffers' sizes in the renderer's memory figures, once their storage is made; the destructor
    // takes them off again.
    void CountBuffers();

    uint32_t vertex_array = 0; // GL names; 0 none
    uint32_t vertex_buffer = 0;
    uint32_t index_buffer = 0;
    uint32_t element_binding = 0;    // the element buffer the vertex array holds now
    uint32_t vertex_buffer_size = 0; // bytes
    uint32_t index_buffer_size = 0;  // bytes
    bool map_vertices = false;       // write through explicitly flushed mapped ranges
    bool map_indices = false;
    bool vertex_static = false; // immutable storage made without write access: writes are refused
    bool index_static = false;
    void* vertex_pointer = nullptr; // persistent mappings; null when not mapped for good
    void* index_pointer = nullptr;

    // The format recorded in the vertex array: identity (layout key), stride, attribute mask, first-vertex offset.
    uint64_t format_identity = 0;
    uint32_t format_stride = 0;
    uint32_t format_mask = 0;
    uint32_t format_offset = 0;

private:
    uint64_t m_CountedBytes = 0;

    void BindVertexBuffer() const;
    void WriteVertices(uint32_t offset, const void* data, uint32_t bytes, uint32_t mapFlags);
};
