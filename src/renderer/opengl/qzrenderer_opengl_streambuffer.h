#pragma once
#include <cstdint>
#include <memory>

class qzrenderer_opengl_vertexarray;

// One persistently mapped streaming buffer: a vertex array with a vertex and an index buffer, mapped once for
// their lifetime, and the fence placed when the frame left it. Three of them form the ring the OpenGL back end
// streams per-frame geometry through, so the CPU never writes memory the GPU may still read. Owned by the state
// cache; render thread only, context current.
class qzrenderer_opengl_streambuffer
{
public:
    static constexpr uint32_t kVertexBytes = 4194304; // 4 MiB
    static constexpr uint32_t kIndexBytes = 1048576;  // 1 MiB

    qzrenderer_opengl_streambuffer(const qzrenderer_opengl_streambuffer&) = delete;
    qzrenderer_opengl_streambuffer& operator=(const qzrenderer_opengl_streambuffer&) = delete;
    qzrenderer_opengl_streambuffer();
    ~qzrenderer_opengl_streambuffer(); // deletes the fence, the buffers and the vertex array

    // Makes and maps both buffers with buffer storage; false (logged) when the driver refuses.
    bool Create();
    // Replaces an older fence with one after the commands so far.
    void Fence();
    // Waits until the fence has signalled, deletes it and rewinds both write offsets.
    void WaitAndRewind();

    bool HasFence() const { return m_Fence != nullptr; }

    // The vertex array owning both buffers and their mappings; null before Create.
    qzrenderer_opengl_vertexarray* GetVertexArray() const { return m_Array.get(); }

    uint32_t m_VertexWriteOffset = 0; // bytes
    uint32_t m_IndexWriteOffset = 0;  // bytes

private:
    std::unique_ptr<qzrenderer_opengl_vertexarray> m_Array; // buffers mapped for their lifetime
    void* m_Fence = nullptr;                                // GLsync
};
