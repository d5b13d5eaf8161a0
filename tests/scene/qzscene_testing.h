#pragma once
#include "core/strings/qzstring_path.h"
#include "core/strings/qzstring_u8.h"
#include "renderer/qzrenderer_fbo.h"
#include "renderer/qzrenderer_framebuffer.h"
#include "scene/draw/qzscene_drawlists.h"
#include "scene/objects/qzscene_object.h"
#include "support/qztest_recordingrenderer.h"
#include "xgl/geometry/qzxglgeometry.h"
#include "xgl/geometry/qzxglmaterial.h"
#include "xgl/geometry/qzxglpatch.h"
#include "xgl/shaders/qzxglshader.h"
#include "xgl/shaders/qzxglshader_description.h"
#include "xgl/shaders/qzxglshader_programref.h"
#include "xgl/textures/qztexture.h"
#include "xgl/textures/qztexturecache.h"

#include <cmath>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Fixtures of the scene tests: patches with a position (and optional normal) attribute, shaders with a given
// program interface, textures in the cache and a concrete object that counts its destructions. Tests only.
namespace qzscene_testing
{
// A shader whose "built" program reads the given inputs and samples the given texture indices.
class programshader : public qzxglshader
{
public:
    programshader(const char* shaderName, std::initializer_list<qzxglshader_vertexinput> inputs,
                  std::initializer_list<uint32_t> textureIndices, bool built = true)
        : qzxglshader(qzstring_u8::ConstructFromChars(std::char_traits<char>::length(shaderName), shaderName),
                      qzstring_u8())
    {
        if (!built)
        {
            return;
        }
        qzxglshader_description description;
        for (const qzxglshader_vertexinput& input : inputs)
        {
            description.AddVertexInput(input.location, input.components, input.component_type);
        }
        for (uint32_t index : textureIndices)
        {
            description.AddTexture(index, qzxglshader_description::kStageFragment);
        }
        GetProgram() = qzxglshader_programref::MakeShared(1, qzstring_u8("test_program"), description, nullptr);
    }

    qzxglshader_description& DescribeInterface(qzxglshader_description& description) override { return description; }
};

// One triangle (or a unit cube's eight points) with a position of three floats, plus a normal when asked.
inline qzxglpatch MakePatch(bool withNormal = false, float scale = 1.0f)
{
    qzxglpatch patch(qzstring_u8("patch"));
    patch.vertex_attrib_offset[qzxglpatch::kKindPosition] = 0;
    patch.vertex_attrib_size[qzxglpatch::kKindPosition] = 3;
    if (withNormal)
    {
        patch.vertex_attrib_offset[qzxglpatch::kKindNormal] = 3;
        patch.vertex_attrib_size[qzxglpatch::kKindNormal] = 3;
    }
    patch.vf_size = withNormal ? 6 : 3;
    const float corners[][3] = {{-1, -1, -1}, {1, -1, -1}, {-1, 1, -1}, {1, 1, -1},
                                {-1, -1, 1},  {1, -1, 1},  {-1, 1, 1},  {1, 1, 1}};
    for (const auto& c : corners)
    {
        for (float f : c)
        {
            patch.vertices.PushBack(f * scale);
        }
        if (withNormal)
        {
            patch.vertices.PushBack(0.0f);
            patch.vertices.PushBack(0.0f);
            patch.vertices.PushBack(1.0f);
        }
    }
    for (uint32_t i : {0u, 1u, 2u})
    {
        patch.index_list.PushBack(i);
    }
    patch.num_faces = 1;
    return patch;
}

// A geometry of one cube patch of half size scale around each given centre, in that order.
inline std::unique_ptr<qzxglgeometry> MakeGeometry(const char* geometryName, std::initializer_list<qzvector3d> centres,
                                                   float scale = 1.0f)
{
    qzlist<qzxglpatch> patches;
    for (const qzvector3d& centre : centres)
    {
        qzxglpatch patch = MakePatch(false, scale);
        for (uint64_t i = 0; i + 2 < patch.vertices.count; i += 3)
        {
            patch.vertices.data[i] += float(centre.x);
            patch.vertices.data[i + 1] += float(centre.y);
            patch.vertices.data[i + 2] += float(centre.z);
        }
        patches.PushBack(std::move(patch));
    }
    return std::make_unique<qzxglgeometry>(
        qzstring_u8::ConstructFromChars(std::char_traits<char>::length(geometryName), geometryName), qzmatrix4d(),
        patches);
}

// A 2 × 2 texture of its own name in the cache.
inline qztexture_ref MakeTexture(const std::string& textureName)
{
    const qzstring_path path = qzstring_path::ConstructFromChars(textureName.size(), textureName.c_str());
    qzlist<uint8_t> pixels;
    pixels.Resize(16, 5);
    return qztexturecache::CreateTexture(path, qztexture::kTypeRgba, qztexture::kTarget2d, 2, 2, 1, &pixels, true, 0, 0,
                                         0, 0.0f, true, false);
}

// An object of a fixed world box (identity transform) whose Cull records the inside flag of each call and adds
// one entry without a patch.
class boxprobe : public qzscene_object
{
public:
    boxprobe(const qzvector3d& boxMin, const qzvector3d& boxMax, uint64_t kindFlags = 2)
        : qzscene_object(nullptr, qzmatrix4d(), qzstring_u8("box"), kindFlags, true, kPartsByPatch)
        , m_Min(boxMin)
        , m_Max(boxMax)
    {
    }

    void GetCorners(qzscene_corners& corners) override
    {
        qzscene_bounds::TransformBoxCorners(m_Min, m_Max, transform, corners);
    }

    void GetWorldBox(qzvector3d& boxMin, qzvector3d& boxMax) override
    {
        boxMin = m_Min;
        boxMax = m_Max;
    }

    void GetWorldSphere(qzvector3d& sphereCentre, double& sphereRadius) override
    {
        sphereCentre = qzvector3d{(m_Min.x + m_Max.x) / 2, (m_Min.y + m_Max.y) / 2, (m_Min.z + m_Max.z) / 2};
        sphereRadius = std::sqrt((m_Max.x - m_Min.x) * (m_Max.x - m_Min.x) + (m_Max.y - m_Min.y) * (m_Max.y - m_Min.y) +
                                 (m_Max.z - m_Min.z) * (m_Max.z - m_Min.z)) /
                       2;
    }

    bool Cull(qzcamera&, const qzcamera&, bool inside, bool, double, qzscene_drawlists* drawLists,
              int32_t kindList) override
    {
        calls.push_back(inside);
        if (drawLists != nullptr)
        {
            drawLists->AddDrawEntry(kindList, 0, this, transform, 0.0, nullptr, nullptr, int32_t(sort_group));
        }
        return true;
    }

    std::vector<bool> calls; // the inside flag of every Cull

private:
    qzvector3d m_Min;
    qzvector3d m_Max;
};

// A concrete object: visible parts go into the draw lists at depth 0; destructions are counted.
class probeobject : public qzscene_object
{
public:
    probeobject(qzxglgeometry* objectGeometry, int32_t partMode = kPartsByPatch, int* destroyed = nullptr,
                bool ownModel = false, bool ownedByScene = true)
        : qzscene_object(objectGeometry, qzmatrix4d(), qzstring_u8("probe"), 1, true, partMode)
        , m_Destroyed(destroyed)
        , m_OwnModel(ownModel)
        , m_OwnedByScene(ownedByScene)
    {
    }

    ~probeobject() override
    {
        if (m_Destroyed != nullptr)
        {
            ++*m_Destroyed;
        }
    }

    bool IsOwnModel() const override { return m_OwnModel; }

    bool IsOwnedByScene(int32_t) const override { return m_OwnedByScene; }

    void GetCorners(qzscene_corners& corners) override
    {
        qzscene_bounds::TransformBoxCorners(qzvector3d(), qzvector3d(), transform, corners);
    }

    void GetWorldBox(qzvector3d& boxMin, qzvector3d& boxMax) override
    {
        boxMin = qzvector3d();
        boxMax = qzvector3d();
    }

    void GetWorldSphere(qzvector3d& sphereCentre, double& sphereRadius) override
    {
        sphereCentre = qzvector3d();
        sphereRadius = 0.0;
    }

    bool Cull(qzcamera&, const qzcamera&, bool, bool, double, qzscene_drawlists* drawLists, int32_t kindList) override
    {
        if (drawLists != nullptr)
        {
            for (const qzscene_object_part& part : parts)
            {
                drawLists->AddDrawEntry(kindList, part.blended, this, transform, 0.0, part.patch,
                                        part.patch->shader_ids, int32_t(sort_group));
            }
        }
        return true;
    }

private:
    int* m_Destroyed = nullptr;
    bool m_OwnModel = false;
    bool m_OwnedByScene = true;
};

// Program creation succeeds and lays the program out (so uniforms are written): the id is namedId for the source
// name, otherId for any other.
class programrenderer : public qztest_recordingrenderer
{
public:
    programrenderer(std::string sourceName, int32_t namedId, int32_t otherId)
        : m_Name(std::move(sourceName))
        , m_NamedId(namedId)
        , m_OtherId(otherId)
    {
    }

    bool gl_ProgramCreate(const qzstring_u8& name, const qzlist<qzstring_u8>&, qzxglshader_programref& program,
                          qzxglshader& shader, bool) override
    {
        qzxglshader_description description;
        shader.DescribeInterface(description);
        description.ComputeLayout();
        shader.SetDescription(description);
        const std::string text(name.GetData(), name.GetLength());
        program =
            qzxglshader_programref::MakeShared(text == m_Name ? m_NamedId : m_OtherId, name, description, nullptr);
        return true;
    }

private:
    std::string m_Name;
    int32_t m_NamedId = 0;
    int32_t m_OtherId = 0;
};

// The object of a depth-only target whose depth texture is a stand-in (never read), as the shadow map's.
class depthtargetfbo : public qzrenderer_fbo
{
public:
    explicit depthtargetfbo(qztexture* depthTexture)
        : m_Texture(depthTexture)
    {
    }

    qztexture* GetColorTexture() override { return m_Texture; }

private:
    qztexture* m_Texture = nullptr;
};

// Gives the framebuffer a depth-only object over the stand-in texture.
inline void GiveDepthTarget(qzrenderer_framebuffer& framebuffer, qztexture* depthTexture)
{
    framebuffer.attachment_kind = qzrenderer_framebuffer::kDepthAttachment;
    framebuffer.fbo = std::make_unique<depthtargetfbo>(depthTexture);
}
} // namespace qzscene_testing
