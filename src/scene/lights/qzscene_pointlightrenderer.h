#pragma once
#include "core/memory/qzlist.h"
#include "renderer/qzrenderer_mesh.h"
#include "scene/lights/qzscene_pointlight.h"
#include "xgl/geometry/qzxglscene.h"
#include "xgl/shaders/object/qzxglshader_point_light.h"
#include "xgl/shaders/object/qzxglshader_point_light_oc.h"

class qzcamera;
class qzrenderer;
class qzrenderer_state;
class qzscene;

// Draws the scene's point lights each view: every light in view renders a small sphere into its occlusion query
// with colour writes off, then the lights whose smoothed query results say they are visible are drawn as
// additive camera-facing sprites without depth test, so only the queries decide what hides them. One per scene,
// owned by it and made by its sky set-up; render thread only.
class qzscene_pointlightrenderer
{
public:
    static constexpr char kSphereFile[] = "objects/pointlight/pointlight_sphere.qzb";

    qzscene_pointlightrenderer() = default;
    qzscene_pointlightrenderer(const qzscene_pointlightrenderer&) = delete;
    qzscene_pointlightrenderer& operator=(const qzscene_pointlightrenderer&) = delete;
    ~qzscene_pointlightrenderer();

    // Replaces the scene's renderer by a new, not yet initialised one and answers it.
    static qzscene_pointlightrenderer* Create(qzscene& scene);
    // The quad "graphics_pl_vb", both shaders and the sphere file with its renderer meshes. False (logged) when
    // a shader or the sphere does not load; the scene then drops the renderer and has no point lights.
    bool Init(qzrenderer* renderer);

    // One view: updates every light with the camera and the exposure X, then the occlusion pass and the flare
    // pass. Nothing is drawn and no state changed when no light is in view.
    void Draw(qzrenderer_state* ctx, qzcamera& camera, double exposure, qzlist<qzscene_pointlight>& lights);

    uint64_t GetSphereGeometryCount() const { return sphere.geometries.count; }

    qzxglshader_point_light shader;       // "point_light": the sprites
    qzxglshader_point_light_oc shader_oc; // "point_light_oc": the occlusion spheres
    qzrenderer_mesh quad;                 // "graphics_pl_vb", corners ±0.5, a triangle strip
    qzxglscene sphere;                    // the occlusion sphere of radius 1

private:
    void DrawSphere(qzrenderer& renderer, qzrenderer_state* ctx);
};
