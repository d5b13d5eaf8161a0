#include "menu/qzpaint.h"

#include "core/qzmatrix4d.h"
#include "core/qzmemory.h"
#include "core/qzstring_path.h"
#include "core/qzsysdebug.h"
#include "core/qzsysfile.h"
#include "menu/qzpaint_commandlist.h"
#include "xgl/qztexture.h"
#include "xgl/qztexturecache.h"
#include "xgl/qzxglshader_folder.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>

namespace
{
constexpr uint32_t kTriangleVertexLimit = 32764; // a triangle after more than this would pass 32767
constexpr uint32_t kQuadVertexLimit = 32763;
constexpr int32_t kAtlasSize = 2048;
constexpr int32_t kAtlasSizeLarge = 4096;
constexpr int32_t kGradientSize = 256;
constexpr int32_t kGradientWhiteCorner = 32; // texels; styles without a gradient sample it
constexpr float kAnisotropy = 16.0f;
constexpr float kClipTolerance = 5e-6f; // a polygon point this close to a cutting line lies on it
constexpr char kPainterModule[] = "qzpaint";

// Shared by every painter: glyph coordinates are multiples of the texel size, and the instruments' painter
// ("en") must measure with the atlas of a painter built before it for a larger script.
std::atomic<int32_t> g_AtlasSize = kAtlasSize;

const qztexture* const kNoBatchTexture = reinterpret_cast<const qztexture*>(uintptr_t(1));

void FillRect(qzlist<uint8_t>& image, int32_t size, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    for (int32_t y = y0; y <= y1; ++y)
    {
        std::memset(image.data + uint64_t(y) * uint64_t(size) + uint64_t(x0), 255, uint64_t(x1 - x0 + 1));
    }
}

bool HasFile(const char* name)
{
    qzstring_u8 path = qzxglshader_folder::Get();
    path.AppendChars(std::strlen(name), name);
    return qzsysfile_GetFileSize(qzstring_path::ConstructFromBytes(path)) > 0;
}

bool IsLargeScript(const qzstring& language)
{
    return language == qzstring("jp") || language == qzstring("cn");
}

// The centre of band i + 1 of the gradient texture, in texture units.
float GradientColumn(uint64_t band)
{
    return float(band + 1) / 32.0f + 1.0f / 64.0f;
}

float EdgeDistance(const qzpaint_clipedge& edge, const qzpaint_vertex& v)
{
    return (v.x - edge.x) * edge.normal_x + (v.y - edge.y) * edge.normal_y;
}
} // namespace

qzpaint::qzpaint(const qzstring& language, bool displayFont, bool helpFont, bool hudFont, bool segmentFont)
    : m_DisplayFont(displayFont)
    , m_HelpFont(helpFont)
    , m_HudFont(hudFont)
    , m_SegmentFont(segmentFont)
    , m_Vertices(kInitialVertices)
    , m_Indices(kInitialVertices)
{
    m_GradientKeys.Reserve(32);
    m_DefaultTexture = qztexture_ref::Load("texture/paint_color");
    m_Shader = std::make_unique<qzxglshader_paint>();
    // The source in property form, or the text form the OpenGL folder ships, or the Vulkan module.
    if (HasFile("paint_blit.tsd") || HasFile("paint_blit.tsh") || HasFile("paint_blit.vert.spv"))
    {
        m_BlitShader = std::make_unique<qzxglshader_paint_blit>();
    }

    qzlist<uint8_t> gradient(uint64_t(kGradientSize) * kGradientSize * 4);
    for (int32_t y = 0; y < kGradientSize; ++y)
    {
        for (int32_t x = 0; x < kGradientSize; ++x)
        {
            const uint8_t level = x < kGradientWhiteCorner && y < kGradientWhiteCorner ? 255 : 0;
            uint8_t* texel = gradient.data + (uint64_t(y) * kGradientSize + uint64_t(x)) * 4;
            texel[0] = level;
            texel[1] = level;
            texel[2] = level;
            texel[3] = 255;
        }
    }
    m_GradientTexture =
        qztexturecache::CreateTexture("qzpaint::GradientTexture", qztexture::kTypeRgba, qztexture::kTarget2d,
                                      kGradientSize, kGradientSize, 1, &gradient, true, 1, 1, 0, 0.0f, true, true);

    if (IsLargeScript(language))
    {
        g_AtlasSize = kAtlasSizeLarge;
    }
    const int32_t atlasSize = g_AtlasSize;
    qzlist<uint8_t> atlas = BuildAtlasImage(atlasSize);
    m_AtlasTexture =
        qztexturecache::CreateTexture("qzpaint::TextureAlpha", qztexture::kTypeR, qztexture::kTarget2d, atlasSize,
                                      atlasSize, 1, &atlas, false, 1, 1, 0, kAnisotropy, true, true);

    m_DefaultStyle.color[0] = 1.0f;
    m_DefaultStyle.color[1] = 1.0f;
    m_DefaultStyle.color[2] = 1.0f;
    m_DefaultStyle.color[3] = 1.0f;
    qzpaint_commandlist::Create(m_CommandList);
}

qzpaint::~qzpaint()
{
    qzmemory_Destroy(m_CommandList);
}

int32_t qzpaint::GetAtlasSize()
{
    return g_AtlasSize;
}

float qzpaint::GetAtlasTexelSize()
{
    return 1.0f / float(g_AtlasSize.load());
}

qzlist<uint8_t> qzpaint::BuildAtlasImage(int32_t size)
{
    qzlist<uint8_t> image(qztexture_GetDataSize(size, size, qztexture::kTypeR, true));
    // clang-format off
    FillRect(image, size,   0,  0,   1,  1); // solid interiors sampled at (0, 0)
    FillRect(image, size,  16,  0,  31, 15); // solid block whose edge rows give anti-aliased edges
    FillRect(image, size, 256,  4, 319,  4); // thin lines of 1, 2 and 3 pixels, one band of 8 rows each
    FillRect(image, size, 256, 12, 319, 13);
    FillRect(image, size, 256, 20, 319, 22);
    // clang-format on
    for (int32_t i = 0; i < 32; ++i)
    {
        for (int32_t j = 0; j < 32; ++j)
        {
            // An anti-aliased disc of radius 16 texels: coverage falls from 1 to 0 over the texel at the rim.
            const double distance = std::sqrt(double((j - 16) * (j - 16) + (i - 16) * (i - 16)));
            const double coverage = std::clamp(16.0 - distance, 0.0, 1.0);
            image[uint64_t(64 + i) * uint64_t(size) + uint64_t(64 + j)] = uint8_t(255.0 * coverage);
        }
    }
    // The mip chain by 2 x 2 box filter, rounded, down to 1 x 1.
    uint64_t from = 0;
    int32_t edge = size;
    while (edge > 1)
    {
        const int32_t half = edge / 2;
        const uint64_t to = from + uint64_t(edge) * uint64_t(edge);
        for (int32_t y = 0; y < half; ++y)
        {
            const uint8_t* upper = image.data + from + uint64_t(2 * y) * uint64_t(edge);
            const uint8_t* lower = upper + edge;
            uint8_t* out = image.data + to + uint64_t(y) * uint64_t(half);
            for (int32_t x = 0; x < half; ++x)
            {
                out[x] = uint8_t((upper[2 * x] + upper[2 * x + 1] + lower[2 * x] + lower[2 * x + 1] + 2) >> 2);
            }
        }
        from = to;
        edge = half;
    }
    return image;
}

void qzpaint::Begin(const qzrenderer_rect& viewport)
{
    const float aspect = viewport.aspect;
    m_PixelUnit = 1.0f;
    m_ViewportWidth = float(std::max(viewport.width, 1));
    m_ViewportHeight = float(std::max(viewport.height, 1));
    m_AbsoluteAspect = std::fabs(aspect);
    m_ViewScaleX = 1.0f;
    m_ViewScaleY = aspect;
    m_Aspect = aspect;
    m_OriginX = 0.0f;
    m_OriginY = 0.0f;
    m_ViewWidth = 1.0f;
    m_ViewHeight = aspect;
    ResetState();

    qzrenderer_rect record = viewport;
    record.width = std::max(viewport.width, 1);
    record.height = std::max(viewport.height, 1);
    m_CommandList->RecordViewport(record);

    // The frustum with left 0, right n, bottom 0, top n * aspect, near n = 0.001 and far 1000: a vertex at
    // z = -1 lands at x_ndc = 2x - 1 and y_ndc = 2y / aspect - 1 with w = 1.
    qzmatrix4d projection;
    std::fill(std::begin(projection.m), std::end(projection.m), 0.0);
    projection.m[0] = 2.0;
    projection.m[5] = 2.0 / double(aspect);
    projection.m[8] = 1.0;
    projection.m[9] = (1.0 / double(aspect)) * double(aspect);
    projection.m[10] = -1.000002000002;
    projection.m[11] = -1.0;
    projection.m[14] = -0.002000002000002;
    m_CommandList->RecordProjection(projection);

    m_DefaultStyle.texture_origin[0] = 0.0f;
    m_DefaultStyle.texture_origin[1] = 0.0f;
    m_DefaultStyle.texture_scale[0] = 0.0f;
    m_DefaultStyle.texture_scale[1] = 0.0f;
    m_BatchesClosed = 0;
    m_VerticesDrawn = 0;
}

void qzpaint::MakeRoom(uint32_t vertexLimit, uint32_t vertices, uint32_t indices)
{
    if (m_VertexCount > vertexLimit)
    {
        FlushBatch();
    }
    if (uint64_t(m_FirstIndex) + m_IndexCount >= m_Indices.GetCount() - indices)
    {
        m_Indices.Resize(m_Indices.GetCount() * 2);
    }
    if (uint64_t(m_FirstVertex) + m_VertexCount >= m_Vertices.GetCount() - vertices)
    {
        m_Vertices.Resize(m_Vertices.GetCount() * 2);
    }
}

void qzpaint::EmitTriangle(const qzpaint_vertex& first, const qzpaint_vertex& second, const qzpaint_vertex& third)
{
    MakeRoom(kTriangleVertexLimit, 3, 3);
    const uint16_t n = uint16_t(m_VertexCount);
    uint16_t* index = m_Indices.data + m_FirstIndex + m_IndexCount;
    index[0] = n;
    index[1] = uint16_t(n + 1);
    index[2] = uint16_t(n + 2);
    qzrenderer_vertex5* vertex = m_Vertices.data + m_FirstVertex + m_VertexCount;
    vertex[0] = std::bit_cast<qzrenderer_vertex5>(first);
    vertex[1] = std::bit_cast<qzrenderer_vertex5>(second);
    vertex[2] = std::bit_cast<qzrenderer_vertex5>(third);
    m_IndexCount += 3;
    m_VertexCount += 3;
}

void qzpaint::EmitQuad(const qzpaint_vertex& first, const qzpaint_vertex& second, const qzpaint_vertex& third,
                       const qzpaint_vertex& fourth)
{
    MakeRoom(kQuadVertexLimit, 4, 6);
    const uint16_t n = uint16_t(m_VertexCount);
    uint16_t* index = m_Indices.data + m_FirstIndex + m_IndexCount;
    index[0] = n;
    index[1] = uint16_t(n + 1);
    index[2] = uint16_t(n + 2);
    index[3] = n;
    index[4] = uint16_t(n + 2);
    index[5] = uint16_t(n + 3);
    qzrenderer_vertex5* vertex = m_Vertices.data + m_FirstVertex + m_VertexCount;
    vertex[0] = std::bit_cast<qzrenderer_vertex5>(first);
    vertex[1] = std::bit_cast<qzrenderer_vertex5>(second);
    vertex[2] = std::bit_cast<qzrenderer_vertex5>(third);
    vertex[3] = std::bit_cast<qzrenderer_vertex5>(fourth);
    m_IndexCount += 6;
    m_VertexCount += 4;
}

void qzpaint::SelectStyle(qzpaint_style& style)
{
    const qztexture_ref& texture = style.texture.IsEmpty() ? m_DefaultTexture : style.texture;
    if (style.draw_mode != m_DrawMode)
    {
        FlushBatch();
        m_DrawMode = style.draw_mode;
    }
    if (texture.Get() != m_BatchTexture)
    {
        FlushBatch();
        m_BatchTexture = texture.Get();
    }
    SelectGradient(style);
}

void qzpaint::FlushBatch()
{
    if (m_VertexCount == 0)
    {
        return;
    }
    if (m_CommandList != nullptr)
    {
        qztexture* texture = m_BatchTexture == kNoBatchTexture ? nullptr : const_cast<qztexture*>(m_BatchTexture);
        if (texture != nullptr && texture->renderer_object == nullptr)
        {
            m_CommandList->AddPendingTexture(texture);
        }
        if (m_IndexCount != 0)
        {
            qzpaint_drawcommand draw;
            draw.shader = m_Shader.get();
            draw.texture = texture;
            draw.atlas = &m_AtlasTexture;
            draw.gradient = &m_GradientTexture;
            draw.vertex_count = m_VertexCount;
            draw.first_vertex = m_FirstVertex;
            draw.vertices = &m_Vertices;
            draw.index_count = m_IndexCount;
            draw.first_index = m_FirstIndex;
            draw.indices = &m_Indices;
            m_CommandList->RecordDraw(draw);
        }
        m_FirstVertex += m_VertexCount;
        m_FirstIndex += m_IndexCount;
    }
    ++m_BatchesClosed;
    m_VerticesDrawn += m_VertexCount;
    m_VertexCount = 0;
    m_IndexCount = 0;
}

void qzpaint::UploadTextures(qzrenderer_state* ctx)
{
    if (m_CommandList != nullptr)
    {
        m_CommandList->UploadTextures(ctx);
    }
}

void qzpaint::RewindBuffers()
{
    m_VertexCount = 0;
    m_FirstVertex = 0;
    m_IndexCount = 0;
    m_FirstIndex = 0;
}

float qzpaint::ResetState()
{
    m_StateStack.Clear();
    const float s = m_ViewScaleX / m_ViewWidth;
    m_State.matrix = qzmatrix3f();
    m_State.matrix.m[0] = s;
    m_State.matrix.m[4] = s;
    m_State.matrix.m[6] = m_OriginX;
    m_State.matrix.m[7] = m_OriginY;
    m_State.scale = s;
    m_State.alpha = 1.0f;
    m_State.clip = 0;
    m_State.edge_count = 0;
    m_PixelSize = (m_PixelUnit / m_ViewportWidth) * (m_ViewWidth / m_ViewScaleX);
    return m_PixelSize;
}

void qzpaint::PushTransform(const qzmatrix3f& matrix)
{
    m_StateStack.Push(m_State);
    m_State.matrix = qzmatrix3f::Multiply(m_State.matrix, matrix);
}

void qzpaint::PopState()
{
    m_StateStack.Pop(m_State);
}

void qzpaint::PushClipRect(float x, float y, float width, float height)
{
    m_StateStack.Push(m_State);
    if (m_State.IsClipEmpty())
    {
        return;
    }
    const float* m = m_State.matrix.m;
    const float c = 1.0f / (m[0] * m[0] + m[1] * m[1] + m[3] * m[3] + m[4] * m[4]);
    if (!std::isfinite(c))
    {
        // A transform that collapses the plane leaves no area to draw in.
        m_State.clip = 1;
        m_State.edge_count = 0;
        return;
    }
    // A mirroring transform reverses the corners' turn; flipping the normals keeps them pointing out.
    const float turn = m[0] * m[4] - m[1] * m[3] < 0.0f ? -c : c;
    const float corners[4][2] = {{x, y}, {x + width, y}, {x + width, y + height}, {x, y + height}};
    const float normals[4][2] = {{turn * m[1], -turn * m[0]},
                                 {turn * m[4], -turn * m[3]},
                                 {-turn * m[1], turn * m[0]},
                                 {-turn * m[4], turn * m[3]}};
    qzpaint_clipedge edges[4];
    for (int i = 0; i < 4; ++i)
    {
        edges[i].x = m[0] * corners[i][0] + m[3] * corners[i][1] + m[6];
        edges[i].y = m[1] * corners[i][0] + m[4] * corners[i][1] + m[7];
        edges[i].normal_x = normals[i][0];
        edges[i].normal_y = normals[i][1];
    }
    if (m_State.edge_count == 0)
    {
        for (const qzpaint_clipedge& edge : edges)
        {
            if (m_State.edge_count < qzpaint_state::kMaxEdges)
            {
                m_State.edges[m_State.edge_count++] = edge;
            }
        }
        m_State.clip = 1;
        return;
    }
    for (const qzpaint_clipedge& edge : edges)
    {
        ClipToLine(edge.x, edge.y, edge.normal_x, edge.normal_y);
    }
}

void qzpaint::ClipToLine(float qx, float qy, float nx, float ny)
{
    qzpaint_clipedge kept[qzpaint_state::kMaxEdges];
    uint64_t count = 0;
    auto keep = [&](float x, float y, float normalX, float normalY)
    {
        if (count < qzpaint_state::kMaxEdges)
        {
            kept[count++] = {x, y, normalX, normalY};
        }
    };
    const uint64_t edges = m_State.edge_count;
    for (uint64_t j = 0; j < edges; ++j)
    {
        const qzpaint_clipedge& p = m_State.edges[j];
        const qzpaint_clipedge& r = m_State.edges[j + 1 < edges ? j + 1 : 0];
        const float dP = (p.x - qx) * nx + (p.y - qy) * ny;
        const float dR = (r.x - qx) * nx + (r.y - qy) * ny;
        auto crossing = [&](float normalX, float normalY)
        {
            const float t = dR / (dR - dP);
            keep(r.x * (1.0f - t) + p.x * t, r.y * (1.0f - t) + p.y * t, normalX, normalY);
        };
        if (dP > kClipTolerance)
        {
            if (dR < -kClipTolerance)
            {
                crossing(p.normal_x, p.normal_y);
            }
        }
        else if (dP >= -kClipTolerance)
        {
            if (dR > kClipTolerance)
            {
                keep(p.x, p.y, nx, ny);
            }
            else
            {
                keep(p.x, p.y, p.normal_x, p.normal_y);
            }
        }
        else if (dP < -kClipTolerance)
        {
            keep(p.x, p.y, p.normal_x, p.normal_y);
            if (dR > kClipTolerance)
            {
                crossing(nx, ny);
            }
        }
    }
    std::copy(kept, kept + count, m_State.edges);
    m_State.edge_count = count;
    m_State.clip = 1;
}

void qzpaint::ClipTriangle(const qzpaint_vertex& first, const qzpaint_vertex& second, const qzpaint_vertex& third,
                           uint64_t firstEdge)
{
    qzpaint_vertex a = first;
    qzpaint_vertex b = second;
    qzpaint_vertex c = third;
    for (uint64_t e = firstEdge; e < m_State.edge_count; ++e)
    {
        const qzpaint_clipedge& edge = m_State.edges[e];
        float da = EdgeDistance(edge, a);
        float db = EdgeDistance(edge, b);
        float dc = EdgeDistance(edge, c);
        if (!std::isfinite(da) || !std::isfinite(db) || !std::isfinite(dc))
        {
            return; // no place to cut a triangle with a NaN or infinite corner
        }
        const int code = (da > 0.0f ? 1 : 0) + (db > 0.0f ? 2 : 0) + (dc > 0.0f ? 4 : 0);
        // Turn the corners (keeping their cyclic order, so the winding) until a lone corner comes first: the
        // one outside, or with two outside, the one inside.
        auto rotate = [&]()
        {
            std::swap(a, b);
            std::swap(b, c);
            std::swap(da, db);
            std::swap(db, dc);
        };
        switch (code)
        {
        case 0:
            continue;
        case 7:
            return;
        case 1:
        case 6:
            break;
        case 2:
        case 5:
            rotate();
            break;
        default: // 4 and 3
            rotate();
            rotate();
            break;
        }
        if (da > 0.0f)
        {
            // a alone outside: the rest is the quad ab, b, c, ac.
            const qzpaint_vertex ab = qzpaint_vertex::Lerp(a, b, da / (da - db));
            const qzpaint_vertex ac = qzpaint_vertex::Lerp(a, c, da / (da - dc));
            ClipTriangle(ab, b, c, e + 1);
            a = ab;
            b = c;
            c = ac;
        }
        else
        {
            // a alone inside: b and c move to their crossings towards it.
            const qzpaint_vertex ba = qzpaint_vertex::Lerp(b, a, db / (db - da));
            const qzpaint_vertex ca = qzpaint_vertex::Lerp(c, a, dc / (dc - da));
            b = ba;
            c = ca;
        }
    }
    EmitTriangle(a, b, c);
}

qzpaint_vertex qzpaint::MakeVertex(const qzpaint_point& point, uint32_t color, const qzpaint_style& style) const
{
    const float* m = m_State.matrix.m;
    qzpaint_vertex v;
    v.x = m[0] * point.x + m[3] * point.y + m[6];
    v.y = m[1] * point.x + m[4] * point.y + m[7];
    v.z = -1.0f;
    v.atlas_u = point.atlas_u;
    v.atlas_v = point.atlas_v;
    v.texture_u = (point.x - style.texture_origin[0]) * style.texture_scale[0];
    v.texture_v = (point.y - style.texture_origin[1]) * style.texture_scale[1];
    const qzpaint_gradient& gradient = style.gradient;
    v.gradient_u = gradient.texture_column;
    v.gradient_v = gradient.enabled != 0 ? (v.x - gradient.start[0]) * gradient.direction[0] +
                                               (v.y - gradient.start[1]) * gradient.direction[1]
                                         : 0.0f;
    for (int i = 0; i < 4; ++i)
    {
        v.color[i] = uint8_t(color >> (8 * i));
    }
    return v;
}

void qzpaint::AddTriangle(const qzpaint_point& a, const qzpaint_point& b, const qzpaint_point& c, uint32_t color,
                          const qzpaint_style& style)
{
    if (m_State.IsClipEmpty())
    {
        return;
    }
    const qzpaint_vertex va = MakeVertex(a, color, style);
    const qzpaint_vertex vb = MakeVertex(b, color, style);
    const qzpaint_vertex vc = MakeVertex(c, color, style);
    if (m_State.edge_count > 0)
    {
        ClipTriangle(va, vb, vc, 0);
    }
    else
    {
        EmitTriangle(va, vb, vc);
    }
}

void qzpaint::AddQuad(const qzpaint_point& a, const qzpaint_point& b, const qzpaint_point& c, const qzpaint_point& d,
                      uint32_t color, const qzpaint_style& style)
{
    if (m_State.IsClipEmpty())
    {
        return;
    }
    const qzpaint_vertex va = MakeVertex(a, color, style);
    const qzpaint_vertex vb = MakeVertex(b, color, style);
    const qzpaint_vertex vc = MakeVertex(c, color, style);
    const qzpaint_vertex vd = MakeVertex(d, color, style);
    if (m_State.edge_count > 0)
    {
        ClipTriangle(va, vb, vc, 0);
        ClipTriangle(va, vc, vd, 0);
    }
    else
    {
        EmitQuad(va, vb, vc, vd);
    }
}

uint32_t qzpaint::PackColor(const qzpaint_style& style) const
{
    const float alpha = m_GlobalAlpha * m_State.alpha * 255.0f * style.color[3];
    return uint32_t(qzpaint_vertex::ToByte(style.color[0])) | uint32_t(qzpaint_vertex::ToByte(style.color[1])) << 8 |
           uint32_t(qzpaint_vertex::ToByte(style.color[2])) << 16 | uint32_t(qzpaint_vertex::ClampByte(alpha)) << 24;
}

void qzpaint::SetGradientAxis(float x0, float y0, float x1, float y1, qzpaint_style& style) const
{
    const float* m = m_State.matrix.m;
    const float startX = m[0] * x0 + m[3] * y0 + m[6];
    const float startY = m[1] * x0 + m[4] * y0 + m[7];
    const float dx = m[0] * x1 + m[3] * y1 + m[6] - startX;
    const float dy = m[1] * x1 + m[4] * y1 + m[7] - startY;
    const float lengthSquared = dx * dx + dy * dy;
    qzpaint_gradient& gradient = style.gradient;
    gradient.start[0] = startX;
    gradient.start[1] = startY;
    // An axis of no length would give every vertex a NaN parameter; it stays at the first stop instead.
    const bool usable = lengthSquared > 0.0f && std::isfinite(1.0f / lengthSquared);
    gradient.direction[0] = usable ? dx / lengthSquared : 0.0f;
    gradient.direction[1] = usable ? dy / lengthSquared : 0.0f;
}

void qzpaint::SelectGradient(qzpaint_style& style)
{
    qzpaint_gradient& gradient = style.gradient;
    if (gradient.enabled == 0)
    {
        gradient.texture_column = 0.0f;
        return;
    }
    const uint64_t keys = m_GradientKeys.GetCount();
    const uint64_t found = m_GradientKeys.IndexOf(gradient.key);
    if (found < keys)
    {
        gradient.texture_column = GradientColumn(found);
        return;
    }
    if (keys >= kGradientBands)
    {
        // The texture has no room for another band: further gradients draw with the last band's colours.
        if (!m_GradientsFullLogged)
        {
            m_GradientsFullLogged = true;
            qzsysdebug::Debug(true, kPainterModule,
                              "more than %u gradients: further ones take the colours of the last\n",
                              uint32_t(kGradientBands));
        }
        gradient.texture_column = GradientColumn(kGradientBands - 1);
        return;
    }
    m_GradientKeys.PushBack(gradient.key);
    if (m_CommandList != nullptr)
    {
        qzlist<uint8_t> band(qzpaint_gradient::kBandBytes);
        gradient.BuildBand(band.data);
        m_CommandList->QueueUpload(&m_GradientTexture, qzpaint_gradient::kBandWidth * int32_t(keys + 1), 0,
                                   qzpaint_gradient::kBandWidth, qzpaint_gradient::kBandHeight, band);
    }
    gradient.texture_column = GradientColumn(keys);
}
