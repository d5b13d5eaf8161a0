#pragma once
#include "core/numerics/qzmatrix4d.h"

#include <cstdint>

class qzxglshader;

// What a refraction shader's per-draw writer gets: the placement it keeps and where "world_matrix" sits in the
// shader's uniform buffer (checked to hold 16 floats there).
struct qzscenery_matrixobject
{
    qzmatrix4d model_matrix;
    uint32_t uniform_offset = 0; // bytes
};

// Makes the shader objects of the scenery's material set-ups, so that every slot's object comes from one place: the
// program uses the built-in factory, a test installs one that records the classes and the slot order. The objects
// come from the counted allocator; the patch that stores them destroys them. Loading thread.
class qzscenery_shaderfactory
{
public:
    enum class shaderclass
    {
        ObjectCddd,
        ObjectCxdd,
        ObjectCxxd,
        ObjectCxxx,
        ObjectCxxxMatte, // ObjectCxxx for a material without a specular map
        ObjectCxxxRefr,
        GroundDecal,
        GroundGeneral,
        GroundGeneralRefr,
        DepthOnlyTex,
        DepthOnlyNoTex,
    };

    qzscenery_shaderfactory() = default;
    qzscenery_shaderfactory(const qzscenery_shaderfactory&) = delete;
    qzscenery_shaderfactory& operator=(const qzscenery_shaderfactory&) = delete;
    virtual ~qzscenery_shaderfactory() = default;

    // A new object of the class; normalMap picks the "_nm" form where the class has one. The refraction classes
    // keep their own copy of the placement and write it as "world_matrix" at every draw.
    virtual qzxglshader* Make(shaderclass kind, bool normalMap, const qzmatrix4d& placement);

    // The installed factory, the built-in one when none is installed; Set(nullptr) restores the built-in one.
    static qzscenery_shaderfactory& Get();
    static void Set(qzscenery_shaderfactory* factory);

    // The program's writer of the refraction shaders' "world_matrix", called at every draw; null (the default):
    // the shader's uniform writer stores it. Set before the scenery loads.
    using matrixwriter = bool (*)(uint8_t* uniformBuffer, const qzscenery_matrixobject& object);
    static void SetMatrixWriter(matrixwriter writer);
};
