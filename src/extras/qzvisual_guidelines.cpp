/*
 * Builds the line, circle and height label that show where a model is over the ground, moves them
 * with it and takes them down again. Build loads the geometry, gives its patches shaders that read
 * this object's colour, and adds the resulting objects to a scene whose pointer it keeps. Update
 * then changes only transforms, enabled flags and the label text, and passes over parts that are
 * null. Clear undoes Build: the objects go first, then the label, and last the file they were made
 * from.
 */
#include "extras/qzvisual_guidelines.h"

#include "core/numerics/qzvector4d.h"
#include "core/strings/qzstring_path.h"
#include "extras/qzvisual_landmarks.h"
#include "renderer/qzrenderer.h"
#include "scene/materials/qzscene_materialtextures.h"
#include "scene/objects/qzscene_object_extras.h"
#include "scene/qzscene.h"
#include "sim/qzsim_placement.h"
#include "xgl/geometry/qzxgl_loadgeometry.h"
#include "xgl/geometry/qzxglgeometry.h"
#include "xgl/geometry/qzxglscene.h"
#include "xgl/shaders/helpers/qzxglshader_guideline.h"
#include "xgl/shaders/qzxglshader_uniformwriter.h"
#include "xgl/textures/qztexture_ref.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double kGuideTiny = 1.1754943508222875e-38; // 2^-126: a camera straight above still gives a direction

// Writes only the last column of a column-major matrix; the other elements keep what the default
// constructor gives.
qzmatrix4d GuideTranslation(double x, double y, double z)
{
    qzmatrix4d at;
    at.m[12] = x;
    at.m[13] = y;
    at.m[14] = z;
    return at;
}
} // namespace

qzvisual_guidelines::qzvisual_guidelines() = default;

qzvisual_guidelines::~qzvisual_guidelines()
{
    Clear();
}

// Starts with Clear, so a second call replaces the guide instead of adding another. The scene is
// remembered before anything is added, because Clear needs it to take the objects out.
void qzvisual_guidelines::Build(qzscene& scene)
{
    Clear();
    m_Scene = &scene;
    m_Colour = kColour;
    m_File = std::make_unique<qzxglscene>();
    qzrenderer* renderer = qzrenderer::GetCurrent();
    if (renderer != nullptr)
    {
        renderer->gl_StagingBuffersBegin(renderer->GetSharedObject());
    }
    qzxgl_LoadGeometry(qzstring_path("objects/visual_features/guideline.qzb"), nullptr, true, nullptr, *m_File);
    for (qzxglgeometry_base* base : m_File->geometries)
    {
        auto* geometry = static_cast<qzxglgeometry*>(base);
        for (qzxglpatch& patch : geometry->patch_list)
        {
            // Both view passes draw in the guide's colour, read at each draw.
            for (int slot = 0; slot < 2; ++slot)
            {
                // The callback holds this object's pointer, so the patches must not be drawn after
                // it is gone; Clear in the destructor sees to that order.
                patch.SetShader(slot, new qzxglshader_guideline(
                                          [this](qzxglshader& shader)
                                          {
                                              qzxglshader_uniformwriter(shader).Vec4(
                                                  0, qzvector4d{m_Colour.x, m_Colour.y, m_Colour.z, m_Colour.w});
                                              return true;
                                          }));
            }
            if (patch.material != nullptr)
            {
                // Slot 0 can speak for both slots, since both were just given the same shader
                // class.
                qzxglmaterial_AddMissingShaderTextures(*patch.material, patch.shaders[0], qztexture_ref(), false);
            }
        }
    }
    if (renderer != nullptr)
    {
        renderer->gl_StagingBuffersEnd(renderer->GetSharedObject());
    }
    for (qzxglgeometry_base* base : m_File->geometries)
    {
        auto* geometry = static_cast<qzxglgeometry*>(base);
        auto* object = new qzscene_object_extras(geometry, qzmatrix4d(), qzscene_object::kPartsBlended);
        // An object the scene refuses is deleted here and never listed, so m_Objects holds only
        // objects that Clear has to remove and delete.
        if (!scene.AddCustomObject(object))
        {
            delete object;
            continue;
        }
        // The geometry's name decides which object Update moves. Geometries with other names are
        // still listed and owned, but stay at the transform they were made with.
        if (geometry->GetName() == qzstring_u8("guideline_vertical"))
        {
            m_Vertical = object;
        }
        else if (geometry->GetName() == qzstring_u8("guideline_circle"))
        {
            m_Circle = object;
        }
        m_Objects.PushBack(object);
    }
    m_Text = std::make_unique<qzvisual_landmarks>();
    // The id is -1 when the label fails to build and so is never offered to the scene; either
    // failure drops the label and keeps the lines.
    const int32_t id = m_Text->Build() ? scene.AddTrainingAidObject(m_Text.get()) : -1;
    if (id < 0)
    {
        m_Text.reset();
        return;
    }
    m_TextIds.PushBack(id);
}

// Uses only the horizontal offset, so the line stays upright whatever the camera's height. With
// the model at (0, 0) and the camera at (3, 4), dx is 0.6 and dy is -0.8: the width column is
// (-0.8, 0.6) and the normal (-0.6, -0.8), which points from the camera to the model.
qzmatrix4d qzvisual_guidelines::FacingTransform(const qzvector3d& modelPosition, const qzvector3d& cameraPosition)
{
    double dx = cameraPosition.x - modelPosition.x;
    double dy = modelPosition.y - cameraPosition.y;
    const double length = std::sqrt(dx * dx + dy * dy + kGuideTiny);
    dx /= length;
    dy /= length;
    // Columns: the line's width across the view, then its face normal from the camera towards the model, then up.
    qzmatrix4d facing = GuideTranslation(modelPosition.x, modelPosition.y, modelPosition.z);
    facing.m[0] = dy;
    facing.m[1] = dx;
    facing.m[4] = -dx;
    facing.m[5] = dy;
    return facing;
}

// Takes the lower of half a radius below the model and 80 % of its height, but never below the
// ground. For radius 1 over ground 0, a model at 10 gives min(9.5, 8) = 8, one at 1 gives 0.5, and
// one at 0.3 gives -0.2, raised to 0.
double qzvisual_guidelines::LabelHeight(double modelHeight, double radius, double groundHeight)
{
    return std::max(std::min(modelHeight - 0.5 * radius, (modelHeight - groundHeight) * 0.8 + groundHeight),
                    groundHeight);
}

void qzvisual_guidelines::Update(const qzvector3d& modelPosition, double radius, const qzvector3d& cameraPosition)
{
    if (m_Vertical != nullptr)
    {
        m_Vertical->SetTransform(FacingTransform(modelPosition, cameraPosition));
        m_Vertical->enabled = 1;
    }
    // The ground straight down from above, or the water where it lies over the ground.
    const double h = qzsim::GetGroundHeight(modelPosition, true).height;
    if (m_Circle != nullptr)
    {
        m_Circle->SetTransform(GuideTranslation(modelPosition.x, modelPosition.y, h));
        m_Circle->enabled = 1;
    }
    if (m_Text != nullptr)
    {
        const double z = LabelHeight(modelPosition.z, radius, h);
        m_Text->SetTransform(GuideTranslation(modelPosition.x, modelPosition.y, z));
        m_Text->enabled = 1;
        // The text shows the model's own height above h, not the height at which the label stands.
        m_Text->SetLabel({modelPosition.x, modelPosition.y, z}, modelPosition.z - h, m_Imperial);
    }
}

void qzvisual_guidelines::Clear()
{
    // The stored pointer is only compared until it proves to be the current scene; otherwise
    // nothing is called through it, and the objects are just deleted.
    const bool sceneAlive = m_Scene != nullptr && qzscene::GetCurrent() == m_Scene;
    for (qzscene_object_extras* object : m_Objects)
    {
        if (sceneAlive)
        {
            m_Scene->RemoveObject(object->id);
        }
        delete object;
    }
    m_Objects.FreeAll();
    m_Vertical = nullptr;
    m_Circle = nullptr;
    if (m_Text != nullptr && sceneAlive)
    {
        for (const int32_t id : m_TextIds)
        {
            m_Scene->RemoveObject(id);
        }
    }
    m_Text.reset();
    m_TextIds.FreeAll();
    if (m_File != nullptr)
    {
        m_File->Destroy();
        m_File.reset();
    }
    m_Scene = nullptr;
}
