/*
 * Puts a hand-made quad into the scene's custom draw path. The constructor stores the shader,
 * colour and extents, and DrawCustom builds the vertices from them afresh on each call and streams
 * them through the current renderer, which must therefore exist by then. The matrix and camera
 * handed in are not applied, so the corners go out in the object's own coordinates.
 */
#pragma once
#include "core/strings/qzstring_u8.h"
#include "physics/visual/qzgraphics.h"
#include "renderer/qzrenderer.h"
#include "renderer/qzrenderer_records.h"
#include "scene/objects/qzscene_object_graphics.h"
#include "xgl/geometry/qzxglgeometry.h"

#include <algorithm>
#include <array>

// A visual-node object that draws one flat quad of its own colour in its own x = 0 plane, over y in [y0, y1] and z
// in [z0, z1], through a vertex-colour shader in the draw state it is handed (both windings). Tests only.
class qztest_quadobject : public qzscene_object_graphics
{
public:
    qztest_quadobject(qzgraphics& graphicsNode, qzxglgeometry& objectGeometry, const qzmatrix4d& placement,
                      int32_t modelId, qzxglshader& shader, const std::array<float, 4>& colour, float y0, float y1,
                      float z0, float z1)
        : qzscene_object_graphics(
              qzstring_u8("quad"), &graphicsNode, &objectGeometry, placement, false,
              [](qzscene_object_graphics&, qzxglpatch*, const qzcamera&, int32_t) { return true; }, modelId, false,
              nullptr, nullptr)
        , m_Shader(shader)
        , m_Colour(colour)
        , m_Y0(y0)
        , m_Y1(y1)
        , m_Z0(z0)
        , m_Z1(z1)
    {
    }

    bool HasCustomDraw() const override { return true; }

    void DrawCustom(qzrenderer_state* ctx, const qzcamera&, const qzmatrix4d&, qzxglpatch*, int32_t,
                    const qzrenderer_pipelinestate& state, const qzxgltexture_set&) override
    {
        qzlist<qzrenderer_vertex1> vertices;
        // Two triangles share the diagonal from (y0, z0) to (y1, z1) and run the same way round: y
        // 0 to 2 and z 0 to 1 give (0,0), (2,0), (2,1) and (0,0), (2,1), (0,1).
        const float corners[6][2] = {{m_Y0, m_Z0}, {m_Y1, m_Z0}, {m_Y1, m_Z1},
                                     {m_Y0, m_Z0}, {m_Y1, m_Z1}, {m_Y0, m_Z1}};
        for (const auto& corner : corners)
        {
            qzrenderer_vertex1 vertex;
            std::copy(m_Colour.begin(), m_Colour.end(), vertex.attribute2);
            vertex.position[0] = 0.0f;
            vertex.position[1] = corner[0];
            vertex.position[2] = corner[1];
            vertex.position[3] = 1.0f;
            vertices.PushBack(vertex);
        }
        // The state handed in is const, so culling is changed in a copy, which must be set before
        // the draw.
        qzrenderer_pipelinestate bothWindings = state;
        bothWindings.cull_mode = 0;
        qzrenderer::GetCurrent()->gl_PipelineStateSet(ctx, bothWindings);
        qzrenderer::GetCurrent()->gl_DrawStreamedLayout1(ctx, m_Shader, 1, vertices);
    }

private:
    // Held by reference, so the shader must outlive this object.
    qzxglshader& m_Shader;
    std::array<float, 4> m_Colour;
    float m_Y0 = 0.0f;
    float m_Y1 = 0.0f;
    float m_Z0 = 0.0f;
    float m_Z1 = 0.0f;
};
