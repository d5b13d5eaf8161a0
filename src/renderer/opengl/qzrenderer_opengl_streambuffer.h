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
    // The largest sizes a buffer grows to; a request above them is refused.
    static constexpr uint32_t kVertexBytes = 4194304; // 4 MiB
    static constexpr uint32_t kIndexBytes = 1048576;  // 1 MiB
    // The sizes a buffer starts with. A frame of the flight with its GUI streams a few tens of kilobytes, and a
    // driver may commit the whole store when it is made (llvmpipe does: 15 MiB for three buffers of the largest size).
    static constexpr uint32_t kFirstVertexBytes = 262144; // 256 KiB
    static constexpr uint32_t kFirstIndexBytes = 65536;   // 64 KiB

    qzrenderer_opengl_streambuffer(const qzrenderer_opengl_streambuffer&) = delete;
    qzrenderer_opengl_streambuffer& operator=(const qzrenderer_opengl_streambuffer&) = delete;
    qzrenderer_opengl_streambuffer();
    ~qzrenderer_opengl_streambuffer(); // deletes the fence, the buffers and the vertex array

    // Makes and maps both buffers with buffer storage, of the given sizes; false (logged) when the driver refuses.
    bool Create(uint32_t vertexBytes = kFirstVertexBytes, uint32_t indexBytes = kFirstIndexBytes);
    // Makes a rewound buffer that the GPU no longer reads hold more than the given bytes: remade with each size that
    // is too small doubled until it holds them or reaches the largest size. False (logged) when the driver refuses the
    // larger buffer; the buffer then keeps its sizes, or is left unmapped when even those are refused (a later call
    // tries again from the first sizes).
    bool Reserve(uint64_t vertexBytes, uint64_t indexBytes);
    // Bytes each buffer holds; 0 while they are not mapped (before Create, or after a refused remake), so that every
    // request passes this buffer by.
    uint32_t GetVertexCapacity() const;
    uint32_t GetIndexCapacity() const;
    bool IsMapped() const;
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
