#pragma once
#include "core/memory/qzlist.h"
#include "core/numerics/qzmatrix4d.h"
#include "core/numerics/qzvector3d.h"
#include "core/numerics/qzvector4f.h"

#include <memory>

class qzscene;
class qzscene_object_extras;
class qzvisual_landmarks;
class qzxglscene;

// A pilot's position guide: a vertical line from the model down through the ground, turned to face the camera, a
// circle on the ground (or the water) under the model and a label with the model's height above it. Built and
// cleared by the pilot's visual aids, updated each frame while it exists; render thread.
class qzvisual_guidelines
{
public:
    static constexpr qzvector4f kColour{0.0f, 0.9f, 0.0f, 0.5f};

    qzvisual_guidelines();
    ~qzvisual_guidelines(); // Clear
    qzvisual_guidelines(const qzvisual_guidelines&) = delete;
    qzvisual_guidelines& operator=(const qzvisual_guidelines&) = delete;

    // Loads the guideline file and adds its objects and the label to the scene. A file that does not load gives
    // no objects; a label whose font or shader does not load leaves the lines without a label.
    void Build(qzscene& scene);
    // modelPosition and cameraPosition in m, world; radius the model's bounding radius (m).
    void Update(const qzvector3d& modelPosition, double radius, const qzvector3d& cameraPosition);
    // Removes and deletes every object and frees the file.
    void Clear();

    // The vertical line's placement at the model, turned so that its face looks at the camera across the ground.
    static qzmatrix4d FacingTransform(const qzvector3d& modelPosition, const qzvector3d& cameraPosition);
    // Where the label stands between the model and the ground height h.
    static double LabelHeight(double modelHeight, double radius, double groundHeight);

    qzscene_object_extras* GetVertical() { return m_Vertical; }

    qzscene_object_extras* GetCircle() { return m_Circle; }

    qzvisual_landmarks* GetLabel() { return m_Text.get(); }

    uint64_t GetObjectCount() const { return m_Objects.count; }

    // Set by the pilot's aids from the units setting.
    void SetImperial(bool imperial) { m_Imperial = imperial; }

private:
    qzscene* m_Scene = nullptr; // not owned
    std::unique_ptr<qzxglscene> m_File;
    qzlist<qzscene_object_extras*> m_Objects; // owned, each added to the scene
    qzscene_object_extras* m_Vertical = nullptr;
    qzscene_object_extras* m_Circle = nullptr;
    std::unique_ptr<qzvisual_landmarks> m_Text;
    qzlist<int32_t> m_TextIds;
    qzvector4f m_Colour = kColour; // what the guideline shaders draw with
    bool m_Imperial = false;
};
