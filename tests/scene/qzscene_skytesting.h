/*
 * Lets a test decide whether a program builds and whether primitive restart is available, and look
 * up the meshes that were created. The creation overrides call the recording base class first, so
 * its record also covers a program that is then made to fail, and add their own effect afterwards.
 * The switches are plain public fields and must be set before the code under test creates
 * anything.
 */
#pragma once
#include "renderer/qzrenderer_mesh.h"
#include "renderer/qzxglvertexformat.h"
#include "support/qztest_recordingrenderer.h"
#include "xgl/shaders/qzxglshader.h"
#include "xgl/shaders/qzxglshader_description.h"
#include "xgl/shaders/qzxglshader_programref.h"

#include <cstring>
#include <string>
#include <vector>

// The recording renderer for the sky tests: programs build (laid out, so uniforms are written) except those of
// one source name, primitive restart is switchable, and every mesh creation keeps its vertices, format, primitive
// and indices. Tests only.
class qzscene_skyrenderer : public qztest_recordingrenderer
{
public:
    struct mesh_record
    {
        std::string name;
        std::vector<float> vertices;
        qzxglvertexformat format;
        uint8_t primitive = 0;
        std::vector<uint32_t> indices;
        bool indexed = false;
    };

    bool gl_HasPrimitiveRestart() const override { return restart; }

    bool gl_ProgramCreate(const qzstring_u8& name, const qzlist<qzstring_u8>& defines, qzxglshader_programref& program,
                          qzxglshader& shader, bool cache) override
    {
        // The base class's result is ignored; success here depends on the name alone.
        qztest_recordingrenderer::gl_ProgramCreate(name, defines, program, shader, cache);
        if (std::string(name.GetData(), name.GetLength()) == failing_program)
        {
            return false;
        }
        // The layout has to be computed before the description is handed to the shader and the
        // program, otherwise both would hold uniforms without computed positions.
        qzxglshader_description description;
        shader.DescribeInterface(description);
        description.ComputeLayout();
        shader.SetDescription(description);
        program = qzxglshader_programref::MakeShared(++m_NextId, name, description, nullptr);
        return true;
    }

    void gl_MeshCreateIndexed(void* handle, const qzstring_u8& meshName, qzrenderer_mesh& mesh,
                              const qzlist<uint8_t>& vertices, const qzxglvertexformat& format, uint8_t primitive,
                              const qzlist<uint32_t>& indices) override
    {
        qztest_recordingrenderer::gl_MeshCreateIndexed(handle, meshName, mesh, vertices, format, primitive, indices);
        Keep(meshName, vertices, format, primitive, &indices);
    }

    void gl_MeshCreateNonIndexed(void* handle, const qzstring_u8& meshName, qzrenderer_mesh& mesh,
                                 const qzlist<uint8_t>& vertices, const qzxglvertexformat& format,
                                 uint8_t primitive) override
    {
        qztest_recordingrenderer::gl_MeshCreateNonIndexed(handle, meshName, mesh, vertices, format, primitive);
        Keep(meshName, vertices, format, primitive, nullptr);
    }

    // The last mesh created under the name, or null.
    const mesh_record* FindMesh(const std::string& meshName) const
    {
        // Searches from the newest record back. The returned pointer leads into the vector, so the
        // next mesh creation may invalidate it.
        for (auto it = meshes.rbegin(); it != meshes.rend(); ++it)
        {
            if (it->name == meshName)
            {
                return &*it;
            }
        }
        return nullptr;
    }

    bool restart = true;
    std::string failing_program; // source name whose program creation fails
    std::vector<mesh_record> meshes;

private:
    // Vertices are kept as floats whatever the format says, so an integer attribute shows up as
    // its bit pattern. Bytes beyond a multiple of four are dropped: 30 bytes give 7 floats.
    void Keep(const qzstring_u8& meshName, const qzlist<uint8_t>& vertices, const qzxglvertexformat& format,
              uint8_t primitive, const qzlist<uint32_t>* indices)
    {
        mesh_record record;
        record.name.assign(meshName.GetData(), meshName.GetLength());
        record.vertices.resize(vertices.count / sizeof(float));
        // An empty list may have no storage, and memcpy needs valid pointers even for zero bytes.
        if (!record.vertices.empty())
        {
            std::memcpy(record.vertices.data(), vertices.data, record.vertices.size() * sizeof(float));
        }
        record.format = format;
        record.primitive = primitive;
        // A null pointer means a non-indexed mesh; an empty index list still sets the flag.
        if (indices != nullptr)
        {
            record.indexed = true;
            record.indices.assign(indices->begin(), indices->end());
        }
        meshes.push_back(std::move(record));
    }

    // Incremented before use, so the first program gets 101.
    int32_t m_NextId = 100;
};
