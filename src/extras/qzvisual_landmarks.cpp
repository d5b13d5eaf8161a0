/*
 * Turns a height into a short text, lays it out as glyph quads and draws it facing the camera.
 * Build must succeed before anything is drawn. SetLabel does the layout on the CPU and picks the
 * next vertex buffer; the upload waits for DrawCustom, which has the render context it needs. Both
 * view passes then draw from the same buffer until SetLabel is called again.
 */
#include "extras/qzvisual_landmarks.h"

#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzvector4d.h"
#include "core/strings/qzstring_path.h"
#include "renderer/qzcamera.h"
#include "renderer/qzrenderer.h"
#include "renderer/qzrenderer_state.h"
#include "renderer/qzxglvertexformat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
constexpr uint8_t kLabelTriangles = 1;
constexpr double kFeetPerMetre = 3.280839895013123;
constexpr double kLabelFadeRate = 0.0006666666666666666; // per m short of the fade end; a step down at its start
constexpr double kLabelShadowOffset = 0.06;              // glyph heights right and down
constexpr double kLabelSizeFactor = 0.02;

// Four floats make 16 bytes a vertex, so 12 glyphs of 4 vertices fill exactly the 768 bytes of
// kBufferBytes. The vertices SetLabel fills must keep this layout, as they are uploaded as raw
// bytes.
qzxglvertexformat LabelFormat()
{
    qzxglvertexformat format;
    format.AddAttribute(0, qzxglvertexformat::kTypeFloat, 2); // glyph corner
    format.AddAttribute(4, qzxglvertexformat::kTypeFloat, 2); // atlas coordinates
    format.Finish();
    return format;
}
} // namespace

qzvisual_landmarks::qzvisual_landmarks()
    : qzscene_object_customdraw(qzstring_u8("guideline_text"), qzmatrix4d())
{
}

qzvisual_landmarks::~qzvisual_landmarks()
{
    for (qzrenderer_mesh& buffer : m_Buffers)
    {
        buffer.Reset();
    }
}

// Also returns false without a current renderer. m_Built is set only at the very end, and
// DrawCustom draws nothing until then.
bool qzvisual_landmarks::Build()
{
    if (!m_Font.Load(qzstring_path("texture/simtext.tff"), 0) || !m_Shader.Load())
    {
        return false;
    }
    m_Vertices.Reserve(128);
    m_Indices.Reserve(128);
    qzrenderer* renderer = qzrenderer::GetCurrent();
    if (renderer == nullptr)
    {
        return false;
    }
    qzlist<uint8_t> zeros;
    zeros.Resize(kBufferBytes, 0);
    // Two triangles a glyph, the order the font lays its quads out in.
    qzlist<uint32_t> indices;
    // The indices are written once for the full 12 glyphs, 72 in all, and a draw uses only the
    // first part of them. Glyph 1 starts at vertex 4 and gives 4, 5, 6 and 5, 7, 6.
    for (uint32_t glyph = 0; glyph < kMaxGlyphs; ++glyph)
    {
        const uint32_t b = glyph * 4;
        for (const uint32_t index : {b, b + 1, b + 2, b + 1, b + 3, b + 2})
        {
            indices.PushBack(index);
        }
    }
    const qzxglvertexformat format = LabelFormat();
    for (qzrenderer_mesh& buffer : m_Buffers)
    {
        renderer->gl_MeshCreate(renderer->GetSharedObject(), qzstring_u8("vb_landmarks"), buffer, zeros, format,
                                kLabelTriangles, true, false, indices, false);
    }
    m_Built = true;
    return true;
}

qzstring_u8 qzvisual_landmarks::FormatHeight(double heightAboveGround, bool imperial)
{
    char text[32];
    if (imperial)
    {
        std::snprintf(text, sizeof(text), "%.0fft", heightAboveGround * kFeetPerMetre);
    }
    else
    {
        // Exactly 5 m still shows a decimal, "5.0m", while 5.04 m shows "5m".
        std::snprintf(text, sizeof(text), heightAboveGround <= 5.0 ? "%.1fm" : "%.0fm", heightAboveGround);
    }
    return qzstring_u8::ConstructFromCString(text);
}

// Strength falls at once to about a third just past kFadeStart, then evenly to nothing: 1500 m
// gives 1, 1750 m gives 250 / 1500 = 0.17, and 2000 m or more gives 0.
double qzvisual_landmarks::Fade(double distance)
{
    if (distance <= kFadeStart)
    {
        return 1.0;
    }
    return std::max((kFadeEnd - distance) * kLabelFadeRate, 0.0);
}

void qzvisual_landmarks::SetLabel(const qzvector3d& position, double heightAboveGround, bool imperial)
{
    m_TextPosition = position;
    // The label is fainter close to the ground: 0.4 m up gives 0.4, and from 1 m on it is at full
    // strength.
    m_Scale = std::min(heightAboveGround, 1.0);
    m_Text = FormatHeight(heightAboveGround, imperial);
    m_Glyphs.Clear();
    for (uint64_t i = 0; i < m_Text.GetLength() && i < kMaxGlyphs; ++i)
    {
        // Going through uint8_t keeps bytes above 127 from becoming negative glyph codes.
        m_Glyphs.PushBack(int64_t(uint8_t(m_Text.GetData()[i])));
    }
    m_Vertices.Clear();
    m_Indices.Clear();
    m_Font.AddGlyphQuads(m_Glyphs, m_Vertices, m_Indices);
    // Centred over the line, standing on the text position.
    const float width = m_Vertices.count != 0 ? m_Vertices[m_Vertices.count - 1].position[0] : 0.0f;
    for (qzrenderer_vertex2& vertex : m_Vertices)
    {
        vertex.position[0] -= width * 0.5f;
    }
    // Moves on at each call and wraps from 3 to 0. If several calls come before a draw, only the
    // last text is uploaded, into the buffer chosen last.
    m_BufferIndex = (m_BufferIndex + 1) % kBuffers;
    m_GlyphCount = uint32_t(m_Vertices.count / 4);
    m_UploadPending = true;
}

bool qzvisual_landmarks::PrepareDraw(qzrenderer_state*, qzxglpatch*, const qzcamera&, int32_t passIndex)
{
    return passIndex < 2;
}

void qzvisual_landmarks::DrawCustom(qzrenderer_state* ctx, const qzcamera& camera, const qzmatrix4d&, qzxglpatch*,
                                    int32_t passIndex, const qzrenderer_pipelinestate&, const qzxgltexture_set&)
{
    // Cleared before the early returns, so a call that draws nothing reports 0.
    m_LastDraws = 0;
    qzrenderer* renderer = qzrenderer::GetCurrent();
    if (ctx == nullptr || renderer == nullptr || !m_Built || passIndex >= 2)
    {
        return;
    }
    qzrenderer_mesh& buffer = m_Buffers[m_BufferIndex];
    if (m_UploadPending)
    {
        renderer->gl_VertexBufferUpdate(ctx, buffer, 0, m_Vertices.data,
                                        uint32_t(m_Vertices.count * sizeof(qzrenderer_vertex2)));
        m_UploadPending = false;
    }
    if (m_GlyphCount == 0)
    {
        return;
    }
    // The text position in view space; the shader pushes the glyph corners out along it to the distance.
    const qzvector3d r{m_TextPosition.x - camera.position.x, m_TextPosition.y - camera.position.y,
                       m_TextPosition.z - camera.position.z};
    const double s = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
    // Written this way round, the test also turns away a NaN distance before the divisions by s
    // below.
    if (!(s > 0.0))
    {
        return;
    }
    const qzmatrix4d& v = camera.view;
    // Only the view matrix's rotation is applied, since r is already relative to the camera.
    // Dividing by s leaves a direction; the distance goes to the shader separately.
    const qzvector3d eye{(v.m[0] * r.x + v.m[4] * r.y + v.m[8] * r.z) / s,
                         (v.m[1] * r.x + v.m[5] * r.y + v.m[9] * r.z) / s,
                         (v.m[2] * r.x + v.m[6] * r.y + v.m[10] * r.z) / s};
    qzmatrix3d facing;
    facing.m[6] = eye.x;
    facing.m[7] = eye.y;
    facing.m[8] = eye.z;
    // The shader scales the corners by the distance as well, which keeps the label's size on screen.
    const double size = std::sqrt(0.5 * camera.window_width) * kLabelSizeFactor;
    const double alpha = m_Scale * Fade(s);
    qzrenderer_pipelinestate state;
    state.blend = qzrenderer_blendstate::Alpha();
    state.cull_mode = 0;
    state.depth_write_disabled = 1;
    renderer->gl_PipelineStateSet(ctx, state);
    qztexture* atlas = m_Font.GetTexture().Get();
    // Six indices a glyph, so "3.2m" draws 24; the limit keeps the count within the index list
    // made in Build.
    const uint32_t count = std::min(m_GlyphCount, kMaxGlyphs) * 6;
    qzmatrix3d shadow = facing;
    shadow.m[6] += kLabelShadowOffset * size;
    shadow.m[7] -= kLabelShadowOffset * size;
    // The shadow must come first, because the text is blended over it.
    m_Shader.WriteDrawUniforms(atlas, shadow, s, size, 1.0, qzvector4d{0.0, 0.0, 0.0, 0.75 * alpha});
    renderer->gl_DrawMesh(ctx, m_Shader, buffer, count, 0);
    m_Shader.WriteDrawUniforms(atlas, facing, s, size, 0.0, qzvector4d{1.0, 0.9, 0.9, alpha});
    renderer->gl_DrawMesh(ctx, m_Shader, buffer, count, 0);
    m_LastDraws = 2;
}
