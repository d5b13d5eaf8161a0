#pragma once
#include "core/memory/qzlist.h"
#include "core/strings/qzstring_u8.h"
#include "support/qztest_recordingrenderer.h"
#include "xgl/shaders/qzxglshader.h"
#include "xgl/shaders/qzxglshader_description.h"
#include "xgl/shaders/qzxglshader_programref.h"
#include "xgl/textures/qztexture.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// The recording renderer with programs that always build (no device behind them), an answer to primitive restart
// chosen by the caller and the region uploads of the textures kept, made current while it lives. For the tree
// renderer's tests and benchmarks; one thread.
class qzscene_treesrenderer : public qztest_recordingrenderer
{
public:
    // One gl_TextureUpdateRegion call: the texture's name and size, the region and its bytes.
    struct region_upload
    {
        std::string texture;
        int32_t texture_width = 0;
        int32_t texture_height = 0;
        int32_t width = 0;
        int32_t height = 0;
        std::vector<uint8_t> bytes;
    };

    explicit qzscene_treesrenderer(bool restart = true)
        : m_Restart(restart)
    {
        qzrenderer::SetCurrent(this);
    }

    ~qzscene_treesrenderer() override { qzrenderer::SetCurrent(nullptr); }

    qzscene_treesrenderer(const qzscene_treesrenderer&) = delete;
    qzscene_treesrenderer& operator=(const qzscene_treesrenderer&) = delete;

    bool gl_HasPrimitiveRestart() const override { return m_Restart; }

    bool gl_ProgramCreate(const qzstring_u8& name, const qzlist<qzstring_u8>&, qzxglshader_programref& program,
                          qzxglshader& shader, bool) override
    {
        qzxglshader_description description;
        shader.DescribeInterface(description);
        description.ComputeLayout();
        shader.SetDescription(description);
        program = qzxglshader_programref::MakeShared(++m_Programs, name, description, nullptr);
        return true;
    }

    void gl_TextureUpdateRegion(qzrenderer_state*, qztexture& texture, const void* data, int32_t, int32_t,
                                int32_t width, int32_t height) override
    {
        region_upload upload;
        const qzstring_u8 name = texture.GetName();
        upload.texture.assign(name.GetData(), name.GetLength());
        upload.texture_width = texture.width;
        upload.texture_height = texture.height;
        upload.width = width;
        upload.height = height;
        const uint64_t bytes = qztexture_GetImageSize64(width, height, texture.type);
        if (keep_bytes)
        {
            upload.bytes.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + bytes);
        }
        uploads.push_back(std::move(upload));
    }

    std::vector<region_upload> uploads;
    bool keep_bytes = true;

private:
    bool m_Restart = true;
    int32_t m_Programs = 0;
};
