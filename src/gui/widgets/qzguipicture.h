#pragma once
#include "core/numerics/qzmatrix4d.h"
#include "core/numerics/qzvector4f.h"
#include "gui/base/qzguiframe.h"
#include "xgl/textures/qztexture_ref.h"
#include "xgl/textures/qztexturecache.h"

#include <memory>

class qzguitexturematrix;

// An image in a frame: a texture, or one region of a GUI atlas drawn through its block structure, turned about
// its centre, scaled, shifted and with an optional drop shadow. Previews, folder and contest icons and the like.
// Hit as its whole rectangle. Owned by its parent; render thread.
class qzguipicture : public qzguiframe
{
public:
    // Empty: no texture, angle 0, scale 1, offsets and shadow 0.
    qzguipicture();
    // The image file through the texture cache, at its natural size; a failed load leaves an empty picture.
    explicit qzguipicture(const qzstring& image);
    // One region of a GUI atlas at the region's total size; an empty name on either side leaves an empty picture.
    qzguipicture(const qzstring& atlas, const qzstring& region);
    ~qzguipicture() override;

    std::string_view GetTypeName() const override { return "qzguipicture"; }

    // How a picture's image file is loaded: clamped at its edges and, for bitmaps, top row first, since a
    // picture's v runs down the image as in the GUI's atlases. Previews, which are shown small and large, keep
    // their detail at a slant with anisotropy 16.
    static qztexture_loadoptions GetLoadOptions();
    static qztexture_loadoptions GetPreviewLoadOptions();

    // The content in the picture's transform, then the children as any frame draws them.
    void Draw() override;

    // Takes a counted reference (none: shows nothing) and releases the previous one; then the natural size.
    void SetTexture(const qztexture_ref& texture, int width, int height);

    // Local (0, 0)-(width, height) to GUI pixels: the absolute position plus the position offset, and only when
    // needed the turn, scale and pivot about the centre.
    qzmatrix4d GetModelTransform() const;

    // The shadow offset in local coordinates that keeps its screen direction under the picture's turn.
    void GetShadowOffset(double& dx, double& dy) const;

    const qztexture_ref& GetTexture() const { return m_Texture; }

    qzguitexturematrix* GetTextureMatrix() const { return m_Matrix.get(); }

    // Set by the owners directly.
    float angle = 0.0f;   // degrees, clockwise on screen about the centre
    float scale = 1.0f;   // about the centre
    float pivot_x = 0.0f; // pixels; the content moves by minus the pivot before turning and scaling
    float pivot_y = 0.0f;
    float position_x = 0.0f; // pixels added to the on-screen position
    float position_y = 0.0f;
    float shadow_x = 0.0f; // pixels on screen; a shadow is drawn when either exceeds 0.001 in magnitude
    float shadow_y = 0.0f;
    qzvector4f shadow_colour{0.0f, 0.0f, 0.0f, 0.0f};

private:
    void DrawContent();
    void DrawTexture(const qzvector4f& colour, bool disabled);

    qztexture_ref m_Texture;
    std::unique_ptr<qzguitexturematrix> m_Matrix; // atlas-region pictures: the matrix their block structure draws
};
