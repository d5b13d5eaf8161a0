/*
 * Creates the shader objects of scenery materials through a replaceable factory, and gives the
 * refraction shaders a callback that writes their placement matrix at each draw. Set-up code asks
 * Get for the current factory and calls Make, which maps a class value to a concrete shader. The
 * installed factory and the matrix writer are process-wide atomics, so replacing either needs no
 * change to its users.
 */
#include "world/qzscenery_shaderfactory.h"

#include "core/memory/qzmemory.h"
#include "core/numerics/qzmatrix4d.h"
#include "xgl/shaders/object/qzxglshader_depth_onlynotex.h"
#include "xgl/shaders/object/qzxglshader_depth_onlytex.h"
#include "xgl/shaders/object/qzxglshader_object_cddd.h"
#include "xgl/shaders/object/qzxglshader_object_cxdd.h"
#include "xgl/shaders/object/qzxglshader_object_cxxd.h"
#include "xgl/shaders/object/qzxglshader_object_cxxx.h"
#include "xgl/shaders/object/qzxglshader_object_cxxx_refr.h"
#include "xgl/shaders/qzxglshader_uniformwriter.h"
#include "xgl/shaders/terrain/qzxglshader_ground_decal.h"
#include "xgl/shaders/terrain/qzxglshader_ground_general.h"
#include "xgl/shaders/terrain/qzxglshader_ground_general_refr.h"

#include <atomic>

namespace
{
std::atomic<qzscenery_shaderfactory*> g_Installed{nullptr};
std::atomic<qzscenery_shaderfactory::matrixwriter> g_MatrixWriter{nullptr};

// The per-draw callback of the refraction shaders: the placement copied when the set-up ran, written as the
// shader's first uniform ("world_matrix") before each draw.
qzxglshader_withcallback::drawcallback WorldMatrixWriter(const qzmatrix4d& placement)
{
    return [placement](qzxglshader& shader)
    {
        // Loaded at each draw rather than captured, so a changed writer also reaches shaders made
        // earlier.
        const qzscenery_shaderfactory::matrixwriter writer = g_MatrixWriter.load();
        if (writer == nullptr)
        {
            qzxglshader_uniformwriter(shader).Mat4(0, placement);
            return true;
        }
        // The matrix takes 64 bytes, so an offset of 64 needs a buffer of at least 128. The sum is
        // formed in 64 bits and cannot wrap.
        const auto& offsets = shader.GetUniformOffsets();
        // A shader not laid out yet, or one whose buffer cannot hold the matrix, takes nothing.
        const bool fits = offsets.count > 0 && offsets[0] >= 0 &&
                          uint64_t(offsets[0]) + 16 * sizeof(float) <= shader.GetUniformBufferSize();
        // A matrix that does not fit still reports true; otherwise the writer's own result
        // decides.
        return !fits || writer(shader.GetUniformBuffer(), qzscenery_matrixobject{placement, uint32_t(offsets[0])});
    };
}
} // namespace

// normalMap matters to both ObjectCxxx forms, GroundDecal and GroundGeneral; placement matters to
// the two refraction classes. The remaining classes ignore both arguments.
qzxglshader* qzscenery_shaderfactory::Make(shaderclass kind, bool normalMap, const qzmatrix4d& placement)
{
    switch (kind)
    {
    case shaderclass::ObjectCddd:
        return qzmemory_Create<qzxglshader_object_cddd>();
    case shaderclass::ObjectCxdd:
        return qzmemory_Create<qzxglshader_object_cxdd>();
    case shaderclass::ObjectCxxd:
        return qzmemory_Create<qzxglshader_object_cxxd>();
    case shaderclass::ObjectCxxx:
        return qzmemory_Create<qzxglshader_object_cxxx>(normalMap);
    case shaderclass::ObjectCxxxMatte:
        return qzmemory_Create<qzxglshader_object_cxxx>(normalMap, false);
    case shaderclass::ObjectCxxxRefr:
        return qzmemory_Create<qzxglshader_object_cxxx_refr>(WorldMatrixWriter(placement));
    case shaderclass::GroundDecal:
        return qzmemory_Create<qzxglshader_ground_decal>(normalMap);
    case shaderclass::GroundGeneral:
        return qzmemory_Create<qzxglshader_ground_general>(normalMap);
    case shaderclass::GroundGeneralRefr:
        return qzmemory_Create<qzxglshader_ground_general_refr>(WorldMatrixWriter(placement));
    case shaderclass::DepthOnlyTex:
        return qzmemory_Create<qzxglshader_depth_onlytex>();
    case shaderclass::DepthOnlyNoTex:
        return qzmemory_Create<qzxglshader_depth_onlynotex>();
    }
    // Reached only by a value outside the enumeration, since the switch covers each enumerator.
    return nullptr;
}

qzscenery_shaderfactory& qzscenery_shaderfactory::Get()
{
    // Built at the first call and kept beside an installed factory, so Set(nullptr) has something
    // to fall back on.
    static qzscenery_shaderfactory builtIn;
    qzscenery_shaderfactory* installed = g_Installed.load();
    return installed != nullptr ? *installed : builtIn;
}

void qzscenery_shaderfactory::Set(qzscenery_shaderfactory* factory)
{
    // Only the pointer is kept: a replaced factory is not deleted, and an installed one must
    // outlive its use through Get.
    g_Installed.store(factory);
}

void qzscenery_shaderfactory::SetMatrixWriter(matrixwriter writer)
{
    g_MatrixWriter.store(writer);
}
