#pragma once
#include "scene/objects/qzscene_object_extras.h"
#include "xgl/shaders/helpers/qzxglshader_simple_tex0.h"
#include "xgl/textures/qztexture_ref.h"

// One geometry of a practice grid (the aerobatic box outline or the virtual grid): a training-aid object that draws
// its patches itself, unlit, with one texture each and only in the passes that draw a view, so neither shadows nor
// water reflections show the grid. The creator builds it, loads its shader, adds it with qzscene::AddCustomObject
// and deletes it after removing it. Render thread.
class qzscene_object_visualfeature : public qzscene_object_extras
{
public:
    // A patch without a texture of its own draws with the plain white default texture, taken here so that a draw
    // allocates nothing.
    qzscene_object_visualfeature(qzxglgeometry* featureGeometry, const qzmatrix4d& featureTransform, int32_t partMode);
    // As members go before their bases, the shader (and its program reference) goes before the base's name and
    // parts.
    ~qzscene_object_visualfeature() override;

    bool HasCustomDraw() const override { return true; }

    // Passes 0 and 1 only: the first texture of the patch's material alone, then the patch's range of its renderer
    // mesh. The patch's own shaders and other textures are not used.
    void DrawCustom(qzrenderer_state* ctx, const qzcamera& camera, const qzmatrix4d& entryTransform, qzxglpatch* patch,
                    int32_t passIndex, const qzrenderer_pipelinestate& drawState,
                    const qzxgltexture_set& passTextures) override;

    // The texture a patch draws with: the first of its material's list, or the fallback; null for neither.
    qztexture* GetPatchTexture(const qzxglpatch& patch) const;

    qzxglshader_simple_tex0 shader; // loaded by the creator

private:
    qztexture_ref m_Fallback; // empty unless some patch lacks a texture
};
