/*
 * Draws a picture from a whole texture or from an atlas region, with its own offset, turn, scale,
 * pivot and optional shadow. The source is either m_Texture or a block structure over m_Matrix,
 * and the block structure wins when both are set. DrawContent puts the model transform into the
 * modelview, draws the shadow and then the picture in local coordinates starting at 0, 0, and puts
 * the shared projection and view back for whatever is drawn next.
 */
#include "gui/widgets/qzguipicture.h"

#include "core/strings/qzstring.h"
#include "core/strings/qzstring_path.h"
#include "gui/base/qzgui_root.h"
#include "gui/base/qzgui_state.h"
#include "gui/base/qzgui_texturecache.h"
#include "gui/base/qzgui_vertexbatch.h"
#include "gui/base/qzguiblockstructure.h"
#include "gui/base/qzguitexturematrix.h"
#include "renderer/qzrenderer.h"
#include "renderer/qzrenderer_state.h"
#include "xgl/textures/qztexture.h"
#include "xgl/textures/qztexturecache.h"

#include <cmath>
#include <numbers>

namespace
{
constexpr float kPictureVisibleAlpha = 0.001f;
constexpr double kTransformEpsilon = 0.00001; // below this the turn, scale and pivot are left out
constexpr float kShadowEpsilon = 0.001f;      // pixels
constexpr float kDisabledTextureAlpha = 0.8f;
constexpr float kDisabledRegionAlpha = 0.7f;

// Starts from the default matrix and writes only the offset, which sits in elements 12 and 13 of
// the column-major layout.
qzmatrix4d PictureTranslation(double x, double y)
{
    qzmatrix4d m;
    m.m[12] = x;
    m.m[13] = y;
    return m;
}

qzmatrix4d PictureScaling(double s)
{
    qzmatrix4d m;
    m.m[0] = s;
    m.m[5] = s;
    m.m[10] = s;
    return m;
}

// Counter-clockwise by radians about z (y up).
qzmatrix4d PictureRotationZ(double radians)
{
    // Elements 0 and 1 are the image of the x axis: at 90 degrees c is 0 and s is 1, so (1, 0)
    // goes to (0, 1).
    qzmatrix4d m;
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    m.m[0] = c;
    m.m[1] = s;
    m.m[4] = -s;
    m.m[5] = c;
    return m;
}

qzmatrix4d PictureProduct(const qzmatrix4d& a, const qzmatrix4d& b)
{
    qzmatrix4d out;
    qzmatrix4d::Multiply(a, b, out);
    return out;
}

void SetPictureView(const qzmatrix4d& view)
{
    if (qzgui_RenderContext != nullptr)
    {
        qzgui_RenderContext->SetModelviewMatrix(view);
    }
}

void AppendPictureQuad(float x0, float y0, float x1, float y1, float grey, const qzvector4f& colour)
{
    qzgui_vertexbatch& batch = qzgui_VertexBatch();
    // Corners are numbered from the vertices already in the batch, so shadow and picture can share
    // one. With 4 vertices present, the next quad's indices are 4, 5, 6, 4, 6, 7.
    const auto base = static_cast<uint16_t>(batch.vertices.count);
    // Texture rows run from the top: the lower edge takes v = 1.
    qzgui_AppendVertex(x0, y0, 0.0f, 1.0f, grey, colour);
    qzgui_AppendVertex(x1, y0, 1.0f, 1.0f, grey, colour);
    qzgui_AppendVertex(x1, y1, 1.0f, 0.0f, grey, colour);
    qzgui_AppendVertex(x0, y1, 0.0f, 0.0f, grey, colour);
    for (const int corner : {0, 1, 2, 0, 2, 3})
    {
        batch.indices.PushBack(static_cast<uint16_t>(base + corner));
    }
}
} // namespace

qzguipicture::qzguipicture()
{
    SetSizing(0, 0);
    SetHitMode(2);
    SetClipMode(0);
}

qztexture_loadoptions qzguipicture::GetLoadOptions()
{
    // Clamping keeps filtering at an edge from blending in the opposite edge. The top row comes
    // first, which AppendPictureQuad counts on for its v coordinates.
    qztexture_loadoptions options;
    options.clamp_s = 1;
    options.clamp_t = 1;
    options.bottom_row_first = false;
    return options;
}

qztexture_loadoptions qzguipicture::GetPreviewLoadOptions()
{
    qztexture_loadoptions options = GetLoadOptions();
    options.anisotropy = 16.0f;
    return options;
}

qzguipicture::qzguipicture(const qzstring& image)
    : qzguipicture()
{
    // When the load gives no texture, the picture stays without a source and DrawContent draws
    // nothing.
    qztexture_ref texture = qztexturecache::LoadTexture(qzstring_path::ConstructFromString(image), GetLoadOptions());
    if (texture)
    {
        const int32_t width = texture->width;
        const int32_t height = texture->height;
        SetTexture(texture, width, height);
    }
}

qzguipicture::qzguipicture(const qzstring& atlas, const qzstring& region)
    : qzguipicture()
{
    if (atlas.GetLength() == 0 || region.GetLength() == 0)
    {
        return;
    }
    // The atlas is loaded before the region is resolved against it.
    qzgui_LoadComplexTexture(atlas, 0);
    // The matrix is not registered: later atlas loads leave it alone, so it is resolved here once.
    m_Matrix = std::make_unique<qzguitexturematrix>(region);
    m_Matrix->ResolveRegions(atlas);
    SetBlockStructure(std::make_unique<qzguiblockstructure>(m_Matrix.get()));
    SetNaturalSize(m_Matrix->GetTotalWidth(), m_Matrix->GetTotalHeight());
}

qzguipicture::~qzguipicture()
{
    // The block structure points at the matrix: it goes first.
    SetBlockStructure(nullptr);
    m_Matrix.reset();
    m_Texture.Release();
}

void qzguipicture::SetTexture(const qztexture_ref& texture, int width, int height)
{
    if (texture)
    {
        m_Texture = texture;
    }
    else
    {
        m_Texture.Release();
    }
    // The size is taken even when the texture is empty, so a caller can reserve room for a picture
    // that has none.
    SetNaturalSize(width, height);
}

qzmatrix4d qzguipicture::GetModelTransform() const
{
    const qzguiarea& rect = GetAbsoluteRect();
    qzmatrix4d model =
        PictureTranslation(static_cast<double>(rect.x) + position_x, static_cast<double>(rect.y) + position_y);
    // With no turn, pivot or scale the plain translation is enough, and the five products are
    // skipped.
    if (std::fabs(static_cast<double>(angle)) > kTransformEpsilon ||
        std::fabs(static_cast<double>(pivot_x)) > kTransformEpsilon ||
        std::fabs(static_cast<double>(pivot_y)) > kTransformEpsilon ||
        std::fabs(static_cast<double>(scale) - 1.0) > kTransformEpsilon)
    {
        // The factors act on a point from the last to the first: pivot, centre to origin, turn,
        // scale, centre back. In a 100 by 40 rectangle at scale 2 the corner (0, 0) goes to (-50,
        // -20), then (-100, -40), and ends at (-50, -20), while the centre (50, 20) stays put. A
        // pivot makes the point that far from the centre land on the centre instead.
        const double halfWidth = rect.width / 2.0;
        const double halfHeight = rect.height / 2.0;
        model = PictureProduct(model, PictureTranslation(halfWidth, halfHeight));
        model = PictureProduct(model, PictureScaling(scale));
        // The rotation is counter-clockwise, so the minus sign makes a positive angle turn the
        // picture clockwise.
        model = PictureProduct(model, PictureRotationZ(-double{angle} * std::numbers::pi / 180.0));
        model = PictureProduct(model, PictureTranslation(-halfWidth, -halfHeight));
        model = PictureProduct(model, PictureTranslation(-double{pivot_x}, -double{pivot_y}));
    }
    return model;
}

void qzguipicture::GetShadowOffset(double& dx, double& dy) const
{
    // The model turns local offsets by -angle; turning the offset by +angle first leaves it as given on screen.
    const double a = double{angle} * std::numbers::pi / 180.0;
    // At angle 90, c is 0 and s is 1, so a shadow of (2, -3) becomes the local offset (3, 2),
    // which the model's turn brings back to (2, -3). The model's scale still applies to it.
    const double c = std::cos(a);
    const double s = std::sin(a);
    dx = shadow_x * c - shadow_y * s;
    dy = shadow_y * c + shadow_x * s;
}

void qzguipicture::Draw()
{
    const qzguiarea& clip = GetClipRect();
    // An invisible or fully clipped picture skips only its own content; the children are still
    // drawn and AfterDraw still runs.
    if (GetOpacity() >= kPictureVisibleAlpha && IsShown() && clip.width >= 1 && clip.height >= 1)
    {
        DrawContent();
    }
    DrawChildren();
    AfterDraw();
}

void qzguipicture::DrawContent()
{
    qzguiblockstructure* block = GetBlockStructure();
    if (block == nullptr && !m_Texture)
    {
        return;
    }
    const qzmatrix4d model = GetModelTransform();
    SetPictureView(model);
    const bool disabled = GetState() == kDisabled;
    const bool shadow = std::fabs(shadow_x) > kShadowEpsilon || std::fabs(shadow_y) > kShadowEpsilon;
    qzvector4f colour = GetColour();
    // Opacity multiplies the colour's alpha, and the disabled factor comes on top: alpha 1 at
    // opacity 0.5 ends at 0.35 for a disabled region and 0.4 for a disabled texture. The shadow
    // takes the opacity but not the disabled factor.
    colour.w *= GetOpacity();
    if (block != nullptr)
    {
        if (shadow)
        {
            double dx = 0.0;
            double dy = 0.0;
            GetShadowOffset(dx, dy);
            // The offset is the right-hand factor, so it acts in the picture's local space, which
            // is why GetShadowOffset turns it beforehand.
            SetPictureView(PictureProduct(model, PictureTranslation(dx, dy)));
            const qzvector4f shade{shadow_colour.x, shadow_colour.y, shadow_colour.z, shadow_colour.w * GetOpacity()};
            block->Draw(0, 0, GetState(), GetSkinElement(), shade);
            // Without this the picture itself would be drawn at the shadow's place.
            SetPictureView(model);
        }
        if (disabled)
        {
            colour.w *= kDisabledRegionAlpha;
        }
        block->Draw(0, 0, GetState(), GetSkinElement(), colour);
    }
    else
    {
        DrawTexture(colour, disabled);
    }
    // What is drawn after the picture expects the frame's own transforms.
    if (qzgui_RenderContext != nullptr)
    {
        if (const qzrenderer* renderer = qzrenderer::GetCurrent())
        {
            renderer->SetProjectionMatrix(qzgui_RenderContext, qzgui_ProjectionMatrix);
        }
    }
    SetPictureView(qzgui_ViewMatrix);
}

void qzguipicture::DrawTexture(const qzvector4f& colour, bool disabled)
{
    // Only the size is taken from the rectangle, since the modelview already carries the position.
    const auto width = static_cast<float>(GetRect().width);
    const auto height = static_cast<float>(GetRect().height);
    qzgui_BeginBatch(m_Texture.Get());
    if (std::fabs(shadow_x) > kShadowEpsilon || std::fabs(shadow_y) > kShadowEpsilon)
    {
        double dx = 0.0;
        double dy = 0.0;
        GetShadowOffset(dx, dy);
        const auto fx = static_cast<float>(dx);
        const auto fy = static_cast<float>(dy);
        // Appended before the picture's quad, so that the shadow lies underneath it.
        const qzvector4f shade{shadow_colour.x, shadow_colour.y, shadow_colour.z, shadow_colour.w * GetOpacity()};
        // The whole quad moves by the offset, as the atlas-region shadow does, so that it shows on every side.
        AppendPictureQuad(fx, fy, width + fx, height + fy, 0.0f, shade);
    }
    qzvector4f tint = colour;
    if (disabled)
    {
        tint.w *= kDisabledTextureAlpha;
    }
    AppendPictureQuad(0.0f, 0.0f, width, height, disabled ? 1.0f : 0.0f, tint);
    // Submitted here, while the picture's modelview is still set; DrawContent replaces it right
    // after this returns.
    qzgui_SubmitBatch();
}
