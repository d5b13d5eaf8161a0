#pragma once
#include "renderer/qzrenderer_textureobject.h"

#include <cstdint>
#include <vector>

class qztexture;

// One sub-image of an upload batch; its pixels are at data + offset.
struct qzrenderer_opengl_uploadregion
{
    int32_t layer = 0; // array layer, 3D slice or cube face
    int32_t level = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t x = 0;
    int32_t y = 0;
    uint32_t size = 0; // bytes
    const uint8_t* data = nullptr;
    uint64_t offset = 0;
};

// Sub-images collected for one flush: at most kMaxRegions are kept, every offered one is counted in total.
struct qzrenderer_opengl_uploadbatch
{
    static constexpr uint32_t kMaxRegions = 16;

    // Queues the region unless the batch is full; its bytes count either way. False when not queued.
    bool Add(const qzrenderer_opengl_uploadregion& region);

    bool layered = false;    // 3D or 2D-array texture
    bool compressed = false; // block-compressed type
    uint32_t count = 0;
    uint64_t total = 0; // bytes of every region offered, the unqueued ones too
    qzrenderer_opengl_uploadregion regions[kMaxRegions];
};

// The GL texture object of one texture: its name, target, formats and sampling modes, and the sub-image
// uploads waiting for the next flush. The texture owns it. Render thread only.
class qzrenderer_opengl_texture : public qzrenderer_textureobject
{
public:
    // The GL formats of one texture.
    struct formats
    {
        uint32_t format = 0;          // pixel format of uploads
        uint32_t internal_format = 0; // storage format (also the compressed upload format)
        uint32_t data_type = 0;
        uint32_t filter = 0; // GL_NEAREST or GL_LINEAR
        uint32_t wrap_s = 0;
        uint32_t wrap_t = 0;
    };

    // Makes a GL name and binds it to target on the active unit, which the state cache records; sets both wrap
    // modes unless the target is the buffer target. The name stays 0 without a current context.
    qzrenderer_opengl_texture(qztexture* owner, uint32_t target, const formats& glFormats);
    // Takes over an existing GL name (nothing is called until it is destroyed).
    qzrenderer_opengl_texture(uint32_t target, uint32_t name);
    // Takes its texture out of the creation queue, deletes the name and forgets every unit binding.
    ~qzrenderer_opengl_texture() override;

    uint32_t GetTarget() const { return m_Target; }

    uint32_t GetTextureName() const { return m_Name; }

    const formats& GetFormats() const { return m_Formats; }

    qztexture* GetOwner() const { return m_Owner; }

    // Binds to the unit unless the state cache shows it bound there; true when GL was called.
    bool BindToUnit(uint32_t unit);

    // A new empty batch; the caller fills it and closes it with EndUploadBatch.
    qzrenderer_opengl_uploadbatch& BeginUploadBatch(bool layered, bool compressed);
    // Uploads every pending batch.
    void EndUploadBatch(bool directStateAccess);
    void FlushUploads(bool directStateAccess);

    const std::vector<qzrenderer_opengl_uploadbatch>& GetPendingBatches() const { return m_Batches; }

private:
    void UploadRegion(const qzrenderer_opengl_uploadbatch& batch, const qzrenderer_opengl_uploadregion& region,
                      bool directStateAccess);

    uint32_t m_Name = 0;
    uint32_t m_Target = 0; // GL_TEXTURE_2D, ...
    formats m_Formats;
    qztexture* m_Owner = nullptr; // not owned
    std::vector<qzrenderer_opengl_uploadbatch> m_Batches;
};
