/*
 * Turns rectangles, circles, lines and text into triangles and collects them in vertex and index
 * lists, from which FlushBatch records a draw command per batch. A shape method calls SelectStyle
 * first, which may close the open batch and sets the gradient column, then packs the colour and
 * adds quads or triangles. These are transformed, cut to the clip polygon and appended with 16-bit
 * indices. Soft edges, thin lines and glyphs come from one coverage atlas that the constructor
 * fills. Begin must run before drawing, since it sets the pixel size and resets the state.
 */
#include "menu/qzpaint.h"

#include "core/memory/qzmemory.h"
#include "core/numerics/qzmatrix4d.h"
#include "core/strings/qzstring_path.h"
#include "core/strings/qzstring_u8.h"
#include "core/sys/qzsysdebug.h"
#include "core/sys/qzsysfile.h"
#include "menu/qzpaint_commandlist.h"
#include "xgl/shaders/qzxglshader_folder.h"
#include "xgl/textures/qzrenderer_font.h"
#include "xgl/textures/qztexture.h"
#include "xgl/textures/qztexturecache.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <numbers>

namespace
{
constexpr uint32_t kTriangleVertexLimit = 32764; // a triangle after more than this would pass 32767
// MakeRoom closes the batch only when the count is above the limit, so a quad may still start at
// 32763; its last index is then 32766 and the count reaches 32767.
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

// A marker address, not an object: FlushBatch turns it into null before the texture is used. Being
// neither null nor a real texture, it differs from whatever SelectStyle compares it with.
const qztexture* const kNoBatchTexture = reinterpret_cast<const qztexture*>(uintptr_t(1));

// Both ends are inclusive, and the offsets count one byte per texel from the start of the list, so
// only the largest mip level is written. Columns 16 to 31 give a run of 16 bytes in each row.
void FillTexels(qzlist<uint8_t>& image, int32_t size, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    for (int32_t y = y0; y <= y1; ++y)
    {
        std::memset(image.data + uint64_t(y) * uint64_t(size) + uint64_t(x0), 255, uint64_t(x1 - x0 + 1));
    }
}

// The name is appended to the folder as it stands, without adding a separator. An empty file
// counts as absent, because only a size above 0 is accepted.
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
    // Band 0 gives 3/64, which is column 12 of 256, the middle of the 8 columns that start at 8.
    // The columns before it stay free of bands, so column 0 keeps the white texels that styles
    // without a gradient sample.
    return float(band + 1) / 32.0f + 1.0f / 64.0f;
}

float EdgeDistance(const qzpaint_clipedge& edge, const qzpaint_vertex& v)
{
    // Positive outside the clip edge. The stored normals are not of unit length, so only the sign
    // and the ratio of two distances to the same edge mean anything, and those are what
    // ClipTriangle uses.
    return (v.x - edge.x) * edge.normal_x + (v.y - edge.y) * edge.normal_y;
}

// A point or direction of the shapes, in current coordinates.
struct planar
{
    float x = 0.0f;
    float y = 0.0f;
};

planar operator+(planar a, planar b)
{
    return {a.x + b.x, a.y + b.y};
}

planar operator-(planar a, planar b)
{
    return {a.x - b.x, a.y - b.y};
}

planar operator*(float f, planar a)
{
    return {f * a.x, f * a.y};
}

float Dot(planar a, planar b)
{
    return a.x * b.x + a.y * b.y;
}

float Cross(planar a, planar b)
{
    // Positive when b lies counter-clockwise of a. For unit vectors it is the sine of the angle
    // between them, which is how the limits for parallel normals are to be read.
    return a.x * b.y - a.y * b.x;
}

// The unit direction from a to b; zero for a segment of no length, so its joints stay finite.
planar Direction(planar a, planar b)
{
    const planar d = b - a;
    const float length = std::sqrt(Dot(d, d));
    return length > 0.0f ? planar{d.x / length, d.y / length} : planar{};
}

// The left normal: inwards for counter-clockwise outlines.
planar LeftNormal(planar d)
{
    return {-d.y, d.x};
}

// The joint offset m with m . na = 1 and m . nb = 1 (the mitre, unlimited); for nearly parallel normals their
// mean.
planar Mitre(planar na, planar nb, float parallel)
{
    const float cross = Cross(na, nb);
    // Written as a negated test so that a NaN cross product also takes the mean. For a line that
    // turns straight back the two normals cancel, and the offset is zero.
    if (!(std::fabs(cross) >= parallel))
    {
        return 0.5f * (na + nb);
    }
    // Cramer's rule for the two equations. Normals (0, 1) and (-1, 0), the bottom right corner of
    // a counter-clockwise square, give a cross of 1 and the offset (-1, 1): one unit in from both
    // edges.
    return {(nb.y - na.y) / cross, (na.x - nb.x) / cross};
}

// A segment count from its formula, limited before the conversion: NaN and values below the minimum give the
// minimum.
int32_t SegmentCount(float value, int32_t least, int32_t most)
{
    if (!(value >= float(least)))
    {
        return least;
    }
    // The fraction is dropped: 9.6 with limits 1 and 24 gives 9, and 30.7 gives 24.
    return value >= float(most) ? most : int32_t(value);
}

// The line-texel band of a thin line of the width: 0, 1 or 2 (widths of 1, 2 and 3 pixels).
int32_t LineBand(float widthInPixels)
{
    // A width of 2.5 pixels counts as 2 and gives band 1; anything below 2, also a negative width,
    // gives band 0. A width of 4 or more would give 3, a band the atlas does not have, so callers
    // send such lines to the thick drawing.
    return std::max(0, SegmentCount(widthInPixels, 0, 4) - 1);
}

bool AllFinite(std::initializer_list<float> values)
{
    for (float v : values)
    {
        if (!std::isfinite(v))
        {
            return false;
        }
    }
    return true;
}

bool AllFinite(const float* values, int32_t count)
{
    // count is the number of floats, not of points, so the polyline methods pass twice their point
    // count.
    for (int32_t i = 0; i < count; ++i)
    {
        if (!std::isfinite(values[i]))
        {
            return false;
        }
    }
    return true;
}

// Atlas texel numbers as the texture coordinates the vertices carry.
qzpaint_point At(planar position, float u, float v)
{
    // The size is read at each call because it is shared by all painters. Texel 24 is 24 / 2048,
    // about 0.0117, in the small atlas and half that in the large one.
    const float texel = qzpaint::GetAtlasTexelSize();
    return {position.x, position.y, u * texel, v * texel};
}

// Texel rows of the fringe: v 15 lies inside the solid block, v 17 outside it.
constexpr float kSolidU = 24.0f;
// A fringe reaches one pixel size to either side of the outline, so v passes 16, the edge of the
// solid block, on the outline itself. Moving one of the two values alone would make shapes look
// thicker or thinner.
constexpr float kInsideV = 15.0f;
constexpr float kOutsideV = 17.0f;
constexpr float kLineU = 288.0f; // the middle of the line texels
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

    // Only the corner is white; the rest is opaque black until SelectGradient queues a band for
    // it. Styles without a gradient carry u 0 and v 0 and so read the corner.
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
    // Read after the language may have raised it. AddFont reads the shared size again for its own
    // layout, so it must not change until the texture is made: image, fonts and texture have to
    // agree on one size.
    const int32_t atlasSize = g_AtlasSize;
    qzlist<uint8_t> atlas = BuildAtlasImage(atlasSize);
    // The glyphs are copied into the list that BuildAtlasImage returned, mip levels included, so
    // this has to happen before the texture is created from it.
    LoadFonts(language, displayFont, helpFont, hudFont, segmentFont, atlas);
    // The atlas is the same for every painter of the same size and fonts (the menus' and the flight's): they
    // share one texture, which with its mip chain is 5.6 MB at 2048 texels.
    char atlasName[64];
    // The name stands for the image's contents, for example qzpaint::TextureAlpha_2048_1010 with
    // the display and HUD fonts. Whatever else comes to change the image has to go into the name
    // too, or painters with different images would ask for the same texture.
    std::snprintf(atlasName, sizeof atlasName, "qzpaint::TextureAlpha_%d_%d%d%d%d", int(atlasSize), displayFont ? 1 : 0,
                  helpFont ? 1 : 0, hudFont ? 1 : 0, segmentFont ? 1 : 0);
    m_AtlasTexture = qztexturecache::CreateTexture(qzstring_path::ConstructFromChars(sizeof atlasName, atlasName),
                                                   qztexture::kTypeR, qztexture::kTarget2d, atlasSize, atlasSize, 1,
                                                   &atlas, false, 1, 1, 0, kAnisotropy, false, true);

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

void qzpaint::SetAtlasSize(int32_t size)
{
    // Sizes other than 4096 all mean 2048. Call it before building a painter: a loaded font keeps
    // coordinates divided by the size of its time, while At uses the current one.
    g_AtlasSize = size == kAtlasSizeLarge ? kAtlasSizeLarge : kAtlasSize;
}

float qzpaint::GetAtlasTexelSize()
{
    return 1.0f / float(g_AtlasSize.load());
}

qzlist<uint8_t> qzpaint::BuildAtlasImage(int32_t size)
{
    // The mip levels follow one another in this list, one byte per texel: at 2048 the second level
    // starts at byte 4194304. AddFont walks the same layout.
    qzlist<uint8_t> image(qztexture_GetDataSize(size, size, qztexture::kTypeR, true));
    // clang-format off
    FillTexels(image, size,   0,  0,   1,  1); // solid interiors sampled at (0, 0)
    FillTexels(image, size,  16,  0,  31, 15); // solid block whose edge rows give anti-aliased edges
    // Band k starts at row 8k + 4 and is k + 1 rows thick, so band 2 fills rows 20 to 22. Clear
    // rows around each band let the line's sides fade. The row numbers in DrawLine and
    // DrawPolylineThin depend on this layout.
    FillTexels(image, size, 256,  4, 319,  4); // thin lines of 1, 2 and 3 pixels, one band of 8 rows each
    FillTexels(image, size, 256, 12, 319, 13);
    FillTexels(image, size, 256, 20, 319, 22);
    // clang-format on
    for (int32_t i = 0; i < 32; ++i)
    {
        for (int32_t j = 0; j < 32; ++j)
        {
            // An anti-aliased disc of radius 16 texels: coverage falls from 1 to 0 over the texel at the rim.
            const double distance = std::sqrt(double((j - 16) * (j - 16) + (i - 16) * (i - 16)));
            // The centre is texel (80, 80). A texel 11 columns and 11 rows away from it lies at
            // distance 15.56, so it gets coverage 0.44 and the value 113.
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
        // The level being written starts right after the one being read, so halving needs no
        // second buffer. Adding 2 before the shift rounds: texels 255, 255, 0 and 0 sum to 510 and
        // give 128, where plain truncation would give 127.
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
    // A viewport without width or height counts as one pixel, because ResetState divides by the
    // width to get the pixel size.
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
    // Comes after the view fields, from which it derives the scale, the origin and the pixel size.
    // It leaves the vertex and index lists alone; RewindBuffers starts those again.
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
    // The matrix is stored column by column, so these two factors multiply z. With z = -1 they
    // contribute the -1 that shifts 0 to 2 into -1 to 1: at aspect 0.5625, y = 0.5625 gives 2 - 1
    // = 1, the top edge.
    projection.m[8] = 1.0;
    projection.m[9] = (1.0 / double(aspect)) * double(aspect);
    projection.m[10] = -1.000002000002;
    projection.m[11] = -1.0;
    projection.m[14] = -0.002000002000002;
    m_CommandList->RecordProjection(projection);

    // Callers borrow this style through GetDefaultStyle, so a mapping from earlier drawing could
    // still be in it. With a scale of 0 every point samples texture coordinate (0, 0).
    m_DefaultStyle.texture_origin[0] = 0.0f;
    m_DefaultStyle.texture_origin[1] = 0.0f;
    m_DefaultStyle.texture_scale[0] = 0.0f;
    m_DefaultStyle.texture_scale[1] = 0.0f;
    m_BatchesClosed = 0;
    m_VerticesDrawn = 0;
}

void qzpaint::MakeRoom(uint32_t vertexLimit, uint32_t vertices, uint32_t indices)
{
    // Closing the batch restarts its indices at 0, which keeps them within 16 bits however much is
    // drawn.
    if (m_VertexCount > vertexLimit)
    {
        FlushBatch();
    }
    // The list doubles as soon as the new entries would reach its end: with 1024 places and 6
    // indices to add, that happens from 1018 on.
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
    // Taken only after MakeRoom, since growing a list may move its storage.
    uint16_t* index = m_Indices.data + m_FirstIndex + m_IndexCount;
    index[0] = n;
    index[1] = uint16_t(n + 1);
    index[2] = uint16_t(n + 2);
    qzrenderer_vertex5* vertex = m_Vertices.data + m_FirstVertex + m_VertexCount;
    // The cast copies the bytes and compiles only while both vertex types have the same size, so a
    // field added to one must be matched in the other.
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
    // Two triangles share the diagonal from the first to the third corner. The corners must
    // therefore come in order around the outline, or the halves would overlap.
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
    // A style without a texture draws with the painter's default one, so it shares a batch with
    // styles that name that same texture.
    const qztexture_ref& texture = style.texture.IsEmpty() ? m_DefaultTexture : style.texture;
    if (style.draw_mode != m_DrawMode)
    {
        FlushBatch();
        m_DrawMode = style.draw_mode;
    }
    if (texture.Get() != m_BatchTexture)
    {
        // FlushBatch records m_BatchTexture for the vertices collected so far, so the batch must
        // be closed before the pointer changes.
        FlushBatch();
        m_BatchTexture = texture.Get();
    }
    // A new gradient does not close the batch: each vertex carries its own gradient column, and
    // the bands lie side by side in one texture.
    SelectGradient(style);
}

void qzpaint::FlushBatch()
{
    // Style changes with nothing drawn in between end here, without an empty draw command.
    if (m_VertexCount == 0)
    {
        return;
    }
    if (m_CommandList != nullptr)
    {
        qztexture* texture = m_BatchTexture == kNoBatchTexture ? nullptr : const_cast<qztexture*>(m_BatchTexture);
        if (texture != nullptr && texture->renderer_object == nullptr)
        {
            // A texture that has no renderer object yet is noted with the command list, which gets
            // the renderer state later through UploadTextures.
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
            // The command keeps the address of the list rather than of its storage, so it stays
            // valid when a later batch makes the list grow. The painter has to outlive the
            // commands it recorded.
            draw.vertices = &m_Vertices;
            draw.index_count = m_IndexCount;
            draw.first_index = m_FirstIndex;
            draw.indices = &m_Indices;
            m_CommandList->RecordDraw(draw);
        }
        // The next batch begins behind this one in both lists and counts its vertices from 0
        // again. After a batch of two quads the offsets have moved on by 8 vertices and 12
        // indices.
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
    // Vertices of a batch not yet closed are dropped, while the lists keep the size they have
    // grown to. Commands recorded earlier still refer to places in these lists, so call it only
    // when those commands are done with.
    m_VertexCount = 0;
    m_FirstVertex = 0;
    m_IndexCount = 0;
    m_FirstIndex = 0;
}

float qzpaint::ResetState()
{
    // Pushes left without a pop are forgotten here, so they cannot pile up from one Begin to the
    // next.
    m_StateStack.Clear();
    const float s = m_ViewScaleX / m_ViewWidth;
    m_State.matrix = qzmatrix3f();
    m_State.matrix.m[0] = s;
    m_State.matrix.m[4] = s;
    m_State.matrix.m[6] = m_OriginX;
    m_State.matrix.m[7] = m_OriginY;
    m_State.scale = s;
    m_State.alpha = 1.0f;
    // clip 0 with no edges means unclipped; clip 1 with no edges means that nothing is left to
    // draw in. PushClipRect and ClipToLine rely on the difference.
    m_State.clip = 0;
    m_State.edge_count = 0;
    // After Begin this is 1 / width, about 0.00052 at 1920 pixels: one pixel in the coordinates of
    // the untransformed view.
    m_PixelSize = (m_PixelUnit / m_ViewportWidth) * (m_ViewWidth / m_ViewScaleX);
    return m_PixelSize;
}

void qzpaint::PushTransform(const qzmatrix3f& matrix)
{
    // The whole state is saved, so one PopState brings back transform, alpha and clip together.
    // Clip edges are stored already transformed, so the new matrix does not move them. m_PixelSize
    // stays as it is, so fringes are scaled along with the shapes.
    m_StateStack.Push(m_State);
    m_State.matrix = qzmatrix3f::Multiply(m_State.matrix, matrix);
}

void qzpaint::PopState()
{
    m_StateStack.Pop(m_State);
}

void qzpaint::PushClipRect(float x, float y, float width, float height)
{
    // Saved before the early returns below, so that the caller's PopState has a push to match in
    // every case.
    m_StateStack.Push(m_State);
    if (m_State.IsClipEmpty())
    {
        return;
    }
    const float* m = m_State.matrix.m;
    // This factor only sets the length of the normals; their direction is what counts. A matrix
    // whose four axis entries are 0 makes it infinite, which the test below catches.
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
    // One outward normal per side, in the order bottom, right, top, left. The identity matrix
    // gives c = 0.5 and the normals (0, -0.5), (0.5, 0), (0, 0.5) and (-0.5, 0).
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
    // An empty region has already returned above, so no edges here means no clip so far, and the
    // four sides become the polygon. Otherwise the old polygon is cut by each side in turn, which
    // leaves the intersection; once nothing is left, the remaining cuts loop over no edges.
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

// Cuts the convex clip polygon along the line through (qx, qy) and keeps the part where the
// distance along the normal is negative. An entry is a corner together with the normal of the side
// that starts there, so each corner kept or made needs the right normal: that of its old side, or
// that of the cut where the outline now follows the line.
void qzpaint::ClipToLine(float qx, float qy, float nx, float ny)
{
    qzpaint_clipedge kept[qzpaint_state::kMaxEdges];
    uint64_t count = 0;
    auto keep = [&](float x, float y, float normalX, float normalY)
    {
        // Corners beyond the fixed capacity are left out rather than written past the array.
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
            // The distances have opposite signs here, so the divisor is not zero. With dR = -1 and
            // dP = 3, t is 0.25, and the point lies a quarter of the way from r to p.
            const float t = dR / (dR - dP);
            keep(r.x * (1.0f - t) + p.x * t, r.y * (1.0f - t) + p.y * t, normalX, normalY);
        };
        // Three cases for p: outside, on the line within the tolerance, inside. A NaN distance
        // fails all three tests and drops the corner.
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
                // p lies on the line and its old side leaves the region, so the side starting at p
                // is now the cut itself.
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
                // On the way out of the region the cut starts at the crossing, hence its normal.
                // On the way in, in the first case, the crossing still lies on p's own side and
                // keeps that side's normal.
                crossing(nx, ny);
            }
        }
    }
    // Copied back only now, because the loop reads the old corners until its last pass. Setting
    // clip to 1 makes a count of 0 mean an empty region.
    std::copy(kept, kept + count, m_State.edges);
    m_State.edge_count = count;
    m_State.clip = 1;
}

// Cuts the triangle by one clip edge after another and emits what is left. When a cut leaves a
// quad, one half goes to a recursive call that starts at the next edge, and the loop goes on with
// the other half. Each call starts at a later edge, so the depth is limited by the edge count.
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
        // One bit per corner outside: 1 for a, 2 for b, 4 for c. A corner exactly on the edge has
        // distance 0 and counts as inside, so a triangle that only touches the edge from within
        // stays whole.
        const int code = (da > 0.0f ? 1 : 0) + (db > 0.0f ? 2 : 0) + (dc > 0.0f ? 4 : 0);
        // Turn the corners (keeping their cyclic order, so the winding) until a lone corner comes first: the
        // one outside, or with two outside, the one inside.
        auto rotate = [&]()
        {
            // One turn makes b the first corner, a second turn makes it c. The distances have to
            // turn along with their corners.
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
            // Both halves follow the order of the quad and so keep the winding. With da = 1 and db
            // = -3 the cut lies a quarter of the way from a to b; da is above 0 and the other two
            // are not, so neither divisor is zero.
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
    // The depth at which Begin's projection yields w = 1, so x and y map straight to the viewport.
    v.z = -1.0f;
    v.atlas_u = point.atlas_u;
    v.atlas_v = point.atlas_v;
    // Texture coordinates use the point before the transform, so an image moves and turns with its
    // shape. The gradient parameter below uses the transformed position, because SetGradientAxis
    // stores the axis in those coordinates.
    v.texture_u = (point.x - style.texture_origin[0]) * style.texture_scale[0];
    v.texture_v = (point.y - style.texture_origin[1]) * style.texture_scale[1];
    const qzpaint_gradient& gradient = style.gradient;
    // SelectStyle must have run for this style before, because it writes the column copied here.
    v.gradient_u = gradient.texture_column;
    v.gradient_v = gradient.enabled != 0 ? (v.x - gradient.start[0]) * gradient.direction[0] +
                                               (v.y - gradient.start[1]) * gradient.direction[1]
                                         : 0.0f;
    for (int i = 0; i < 4; ++i)
    {
        // Byte 0 is red and byte 3 alpha, as PackColor lays them out.
        v.color[i] = uint8_t(color >> (8 * i));
    }
    return v;
}

void qzpaint::AddTriangle(const qzpaint_point& a, const qzpaint_point& b, const qzpaint_point& c, uint32_t color,
                          const qzpaint_style& style)
{
    // Needed besides the edge test below: an empty region has no edges either and would otherwise
    // draw without any clip.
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
    AddPreparedQuad(MakeVertex(a, color, style), MakeVertex(b, color, style), MakeVertex(c, color, style),
                    MakeVertex(d, color, style));
}

uint32_t qzpaint::PackColor(const qzpaint_style& style) const
{
    // Painter, state and style each fade the colour, and the product is limited to a byte at the
    // end. With the first two at 1, a style alpha of 0.4 gives 102.
    const float alpha = m_GlobalAlpha * m_State.alpha * 255.0f * style.color[3];
    return uint32_t(qzpaint_vertex::ToByte(style.color[0])) | uint32_t(qzpaint_vertex::ToByte(style.color[1])) << 8 |
           uint32_t(qzpaint_vertex::ToByte(style.color[2])) << 16 | uint32_t(qzpaint_vertex::ClampByte(alpha)) << 24;
}

// The axis is transformed at the time of this call, so it must be set under the same transform as
// the shapes that use it. It only places the gradient and does not enable it.
void qzpaint::SetGradientAxis(float x0, float y0, float x1, float y1, qzpaint_style& style) const
{
    const float* m = m_State.matrix.m;
    const float startX = m[0] * x0 + m[3] * y0 + m[6];
    const float startY = m[1] * x0 + m[4] * y0 + m[7];
    const float dx = m[0] * x1 + m[3] * y1 + m[6] - startX;
    const float dy = m[1] * x1 + m[4] * y1 + m[7] - startY;
    // Dividing the axis by its squared length makes the dot product in MakeVertex run from 0 at
    // the start to 1 at the end. An axis 0.5 long along x gives a direction of 2, so a point 0.25
    // along gets 0.5.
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
    // Styles with equal keys share one band, so a gradient is built and queued only the first time
    // it is seen.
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
    // keys still holds the count from before this push, so it is the new band's index. The upload
    // position and GradientColumn must both use that index, or the style would sample another
    // band.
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

namespace
{
// Rectangles in a frame (origin, unit axis along, unit axis across): s along, t across. For a frame turned
// counter-clockwise from the plain one, counter-clockwise stays counter-clockwise.
struct frame
{
    planar origin;
    planar along{1.0f, 0.0f};
    planar across{0.0f, 1.0f};

    planar operator()(float s, float t) const { return origin + s * along + t * across; }
};

// The rectangle s0 to s1 by t0 to t1 with its fringe: four quads from p outside (v 17) to p inside (v 15) the
// outline, left, bottom, right, top, then the inner rectangle.
void FringedRect(qzpaint& painter, const frame& f, float s0, float s1, float t0, float t1, float p, uint32_t color,
                 const qzpaint_style& style)
{
    // Each side is moved by p outwards and inwards. For 0 to 1 with p = 0.01, coverage fades
    // between -0.01 and 0.01, and the solid inside runs from 0.01 to 0.99.
    const float os0 = s0 - p;
    const float os1 = s1 + p;
    const float ot0 = t0 - p;
    const float ot1 = t1 + p;
    const float is0 = s0 + p;
    const float is1 = s1 - p;
    const float it0 = t0 + p;
    const float it1 = t1 - p;
    auto outer = [&](float s, float t) { return At(f(s, t), kSolidU, kOutsideV); };
    auto inner = [&](float s, float t) { return At(f(s, t), kSolidU, kInsideV); };
    // Neighbouring quads use the same corner points, so they meet without gaps.
    painter.AddQuad(outer(os0, ot0), inner(is0, it0), inner(is0, it1), outer(os0, ot1), color, style);
    painter.AddQuad(outer(os1, ot0), inner(is1, it0), inner(is0, it0), outer(os0, ot0), color, style);
    painter.AddQuad(outer(os1, ot1), inner(is1, it1), inner(is1, it0), outer(os1, ot0), color, style);
    painter.AddQuad(outer(os0, ot1), inner(is0, it1), inner(is1, it1), outer(os1, ot1), color, style);
    painter.AddQuad(inner(is0, it0), inner(is1, it0), inner(is1, it1), inner(is0, it1), color, style);
}

planar Polar(float radius, float angle)
{
    return {radius * std::cos(angle), radius * std::sin(angle)};
}
} // namespace

void qzpaint::FillRect(float x, float y, float width, float height, qzpaint_style& style)
{
    // The style is selected before the checks, so its gradient column is set even when the
    // rectangle itself is skipped.
    SelectStyle(style);
    if (m_State.IsClipEmpty() || !AllFinite({x, y, width, height}))
    {
        return;
    }
    FringedRect(*this, frame(), x, x + width, y, y + height, m_PixelSize, PackColor(style), style);
}

void qzpaint::FillRectUV(float x, float y, float width, float height, float s, float t, float ds, float dt,
                         qzpaint_style& style)
{
    // Chosen so that MakeVertex yields s at x and s + ds at x + width. For x 0, width 2, s 0.25
    // and ds 0.5, the origin is -1 and the scale 0.25, which gives 0.25 and 0.75. Width, height,
    // ds and dt must not be 0. The mapping stays in the style afterwards.
    style.texture_origin[0] = x - width * s / ds;
    style.texture_origin[1] = y - height * t / dt;
    style.texture_scale[0] = ds / width;
    style.texture_scale[1] = dt / height;
    FillRect(x, y, width, height, style);
}

void qzpaint::FillRoundedRect(float x, float y, float width, float height, float radius, qzpaint_style& style)
{
    SelectStyle(style);
    if (m_State.IsClipEmpty() || !AllFinite({x, y, width, height, radius}))
    {
        return;
    }
    const uint32_t color = PackColor(style);
    const float p = m_PixelSize;
    const float r = radius;
    // Segments per quarter turn, growing with the square root of the radius in pixels. A radius of
    // 38.4 pixels gives 9.6 and so 9; a radius of 0 gives the minimum of 1.
    const int32_t n = SegmentCount(std::sqrt(2.4f * r / p), 1, 24);
    const float step = std::numbers::pi_v<float> / 2.0f / float(n);
    // Corner centres, bottom left, bottom right, top right, top left, with the angle where each one's quarter
    // turned outwards starts.
    const planar centres[4] = {
        {x + r, y + r}, {x + width - r, y + r}, {x + width - r, y + height - r}, {x + r, y + height - r}};
    const float quarters[4] = {2.0f, 3.0f, 0.0f, 1.0f};
    for (int32_t i = 0; i < n; ++i)
    {
        for (int32_t corner = 0; corner < 4; ++corner)
        {
            const float base = quarters[corner] * std::numbers::pi_v<float> / 2.0f;
            const float a = base + float(i) * step;
            const float b = base + float(i + 1) * step;
            const planar c = centres[corner];
            const qzpaint_point innerA = At(c + Polar(r - p, a), kSolidU, kInsideV);
            const qzpaint_point innerB = At(c + Polar(r - p, b), kSolidU, kInsideV);
            // Each corner is a fan of solid triangles up to r - p, with fringe quads from there to
            // r + p.
            AddTriangle(At(c, kSolidU, kInsideV), innerA, innerB, color, style);
            AddQuad(innerA, At(c + Polar(r + p, a), kSolidU, kOutsideV), At(c + Polar(r + p, b), kSolidU, kOutsideV),
                    innerB, color, style);
        }
    }
    // The straight fringes between the corners: bottom, right, top, left.
    const float left = x + r;
    const float right = x + width - r;
    const float bottom = y + r;
    const float top = y + height - r;
    auto outer = [&](float px, float py) { return At({px, py}, kSolidU, kOutsideV); };
    auto inner = [&](float px, float py) { return At({px, py}, kSolidU, kInsideV); };
    // The straight fringes start and end level with the corner centres, which is where the arcs'
    // first and last points lie, so the outline has no breaks.
    AddQuad(outer(left, y - p), outer(right, y - p), inner(right, y + p), inner(left, y + p), color, style);
    AddQuad(outer(x + width + p, bottom), outer(x + width + p, top), inner(x + width - p, top),
            inner(x + width - p, bottom), color, style);
    AddQuad(outer(right, y + height + p), outer(left, y + height + p), inner(left, y + height - p),
            inner(right, y + height - p), color, style);
    AddQuad(outer(x - p, top), outer(x - p, bottom), inner(x + p, bottom), inner(x + p, top), color, style);
    // The inside: a middle column and two side strips, on the atlas's solid corner.
    auto solid = [&](float x0, float y0, float x1, float y1)
    {
        AddQuad(At({x0, y0}, 0.0f, 0.0f), At({x1, y0}, 0.0f, 0.0f), At({x1, y1}, 0.0f, 0.0f), At({x0, y1}, 0.0f, 0.0f),
                color, style);
    };
    // The column runs over the full height between the corners, the strips only beside it from
    // bottom to top. Together with the corner fans nothing is covered twice, which would show with
    // a translucent colour.
    solid(left, y + p, right, y + height - p);
    solid(x + p, bottom, left, top);
    solid(right, bottom, x + width - p, top);
}

void qzpaint::StrokeRect(float x, float y, float width, float height, float lineWidth)
{
    // The four corners without repeating the first, since DrawPolyline closes the outline itself.
    // The line is centred on the rectangle's sides, so half its width lies outside.
    const float points[8] = {x, y, x + width, y, x + width, y + height, x, y + height};
    DrawPolyline(points, 4, lineWidth, m_DefaultStyle);
}

void qzpaint::FillCircle(float cx, float cy, float radius, qzpaint_style& style)
{
    SelectStyle(style);
    if (m_State.IsClipEmpty() || !AllFinite({cx, cy, radius}))
    {
        return;
    }
    const uint32_t color = PackColor(style);
    const float p = m_PixelSize;
    // Up to the limit of 72, the count keeps each chord within about a quarter of a pixel of the
    // circle. A radius of 96 pixels gives 43.5 and so 43; the limit is reached at about 263
    // pixels.
    const int32_t n = SegmentCount(std::numbers::pi_v<float> / std::sqrt(0.5f * p / radius), 1, 72);
    const float step = 2.0f * std::numbers::pi_v<float> / float(n);
    const planar c{cx, cy};
    planar previousInner = c + planar{radius - p, 0.0f};
    planar previousOuter = c + planar{radius + p, 0.0f};
    for (int32_t i = 1; i <= n; ++i)
    {
        const float angle = i == n ? 0.0f : float(i) * step; // the last step closes on the first points exactly
        const planar inner = c + Polar(radius - p, angle);
        const planar outer = c + Polar(radius + p, angle);
        AddQuad(At(previousInner, kSolidU, kInsideV), At(previousOuter, kSolidU, kOutsideV),
                At(outer, kSolidU, kOutsideV), At(inner, kSolidU, kInsideV), color, style);
        // The inside is a fan of triangles around the centre, drawn from the atlas's solid corner
        // so that coverage is full throughout.
        AddTriangle(At(c, 0.0f, 0.0f), At(previousInner, 0.0f, 0.0f), At(inner, 0.0f, 0.0f), color, style);
        previousInner = inner;
        previousOuter = outer;
    }
}

void qzpaint::StrokeCircle(float cx, float cy, float radius, float lineWidth)
{
    // The same formula as FillCircle's in another form, so an outline follows the disc it
    // surrounds. Below about half a pixel of radius the count falls under 3, and DrawPolyline then
    // draws nothing.
    const int32_t n = SegmentCount(2.0f * std::numbers::pi_v<float> / std::sqrt(2.0f * m_PixelSize / radius), 1, 72);
    const float step = 2.0f * std::numbers::pi_v<float> / float(n);
    // Room for two floats per point at the limit of 72 above; the two must change together.
    float points[2 * 72];
    for (int32_t i = 0; i < n; ++i)
    {
        points[2 * i] = cx + radius * std::cos(float(i) * step);
        points[2 * i + 1] = cy + radius * std::sin(float(i) * step);
    }
    DrawPolyline(points, n, lineWidth, m_DefaultStyle);
}

void qzpaint::FillRingSegment(float x, float y, float radius, float bandWidth, float angle0, float angle1,
                              qzpaint_style& style)
{
    (void)x;
    (void)y;
    (void)radius;
    (void)bandWidth;
    SelectStyle(style);
    if (m_State.IsClipEmpty() || !AllFinite({angle0, angle1}))
    {
        return;
    }
    constexpr float kInner = 0.285f;
    constexpr float kOuter = 0.335f;
    const uint32_t color = PackColor(style);
    const float p = m_PixelSize;
    // The angles are put in ascending order, so either may be given first and the quads keep their
    // winding.
    const float first = std::min(angle0, angle1);
    const float last = std::max(angle0, angle1);
    // A quarter turn at a pixel size of 1 / 1920 gives 27.1 and so 27 segments; equal angles give
    // the minimum of 1.
    const int32_t n = SegmentCount(std::fabs(angle1 - angle0) / std::sqrt(6.451613f * p), 1, 72);
    const float step = (last - first) / float(n);

    // The four radii of an angle: fringe outside and inside the inner edge, inside and outside the outer edge.
    struct spoke
    {
        planar innerOutside; // 0.285 - p
        planar innerInside;  // 0.285 + p
        planar outerInside;  // 0.335 - p
        planar outerOutside; // 0.335 + p
    };

    // shift moves the inside corners along the tangent and the outside ones against it: p forward at the first
    // angle and back at the last close the band's ends with a fringe.
    auto spokeAt = [&](float angle, float shift)
    {
        const planar tangent{-std::sin(angle), std::cos(angle)};
        const planar inside = shift * tangent;
        const planar outside = -shift * tangent;
        return spoke{Polar(kInner - p, angle) + outside, Polar(kInner + p, angle) + inside,
                     Polar(kOuter - p, angle) + inside, Polar(kOuter + p, angle) + outside};
    };
    // One step of the band: the outer fringe, the inner fringe and the solid strip between them.
    auto between = [&](const spoke& a, const spoke& b)
    {
        AddQuad(At(a.outerInside, kSolidU, kInsideV), At(a.outerOutside, kSolidU, kOutsideV),
                At(b.outerOutside, kSolidU, kOutsideV), At(b.outerInside, kSolidU, kInsideV), color, style);
        AddQuad(At(a.innerOutside, kSolidU, kOutsideV), At(a.innerInside, kSolidU, kInsideV),
                At(b.innerInside, kSolidU, kInsideV), At(b.innerOutside, kSolidU, kOutsideV), color, style);
        AddQuad(At(a.innerInside, kSolidU, kInsideV), At(a.outerInside, kSolidU, kInsideV),
                At(b.outerInside, kSolidU, kInsideV), At(b.innerInside, kSolidU, kInsideV), color, style);
    };
    spoke previous = spokeAt(first, p);
    AddQuad(At(previous.innerOutside, kSolidU, kOutsideV), At(previous.outerOutside, kSolidU, kOutsideV),
            At(previous.outerInside, kSolidU, kInsideV), At(previous.innerInside, kSolidU, kInsideV), color, style);
    for (int32_t i = 1; i <= n; ++i)
    {
        // The last spoke uses the given angle itself rather than a sum of steps, so rounding
        // cannot leave the band short. Spokes in between are not shifted, since only the two ends
        // need a fringe across the band.
        const spoke current = i == n ? spokeAt(last, -p) : spokeAt(first + float(i) * step, 0.0f);
        between(previous, current);
        previous = current;
    }
    AddQuad(At(previous.innerInside, kSolidU, kInsideV), At(previous.outerInside, kSolidU, kInsideV),
            At(previous.outerOutside, kSolidU, kOutsideV), At(previous.innerOutside, kSolidU, kOutsideV), color, style);
}

void qzpaint::DrawLine(float x0, float y0, float x1, float y1, float lineWidth, qzpaint_style& style)
{
    SelectStyle(style);
    if (m_State.IsClipEmpty() || !AllFinite({x0, y0, x1, y1, lineWidth}))
    {
        return;
    }
    const float p = m_PixelSize;
    const planar a{x0, y0};
    const planar b{x1, y1};
    const planar delta = b - a;
    // A line shorter than a tenth of a pixel has no usable direction and is not drawn. The test is
    // negated so that a NaN would be stopped as well.
    if (!(Dot(delta, delta) >= (0.1f * p) * (0.1f * p)))
    {
        return;
    }
    const uint32_t color = PackColor(style);
    const planar d = Direction(a, b);
    const planar n = LeftNormal(d);
    const float widthInPixels = lineWidth / p;
    if (widthInPixels < 4.0f)
    {
        // A band of the line texels 6 pixels across, the line drawn into its middle rows.
        const int32_t k = LineBand(widthInPixels);
        // Rows chosen so that the band sits in the middle of the quad: rows 2 to 7 around row 4
        // for band 0, rows 10 to 16 around rows 12 and 13 for band 1. A line of 2.5 pixels takes
        // band 1.
        const float low = float(8 * k + 2);
        const float high = k == 0 ? 7.0f : float(8 * k + 8);
        const planar start = a - (0.99f * p) * d;
        const planar end = b + (0.99f * p) * d;
        // Three pixels to each side whatever the width, because here the texture and not the
        // geometry makes the line thin.
        const planar side = (3.0f * p) * n;
        AddQuad(At(start - side, kLineU, low), At(end - side, kLineU, low), At(end + side, kLineU, high),
                At(start + side, kLineU, high), color, style);
        return;
    }
    const float h = lineWidth / 2.0f;
    // A thick line is a rectangle turned along it: s runs from 0 to its length and t from -h to h,
    // so the fringe is the same as FillRect's.
    FringedRect(*this, frame{a, d, n}, 0.0f, std::sqrt(Dot(delta, delta)), -h, h, p, color, style);
}

void qzpaint::DrawPolyline(const float* points, int32_t count, float lineWidth, qzpaint_style& style)
{
    SelectStyle(style);
    // The null and count tests come first because AllFinite reads 2 * count floats. A closed
    // outline needs at least 3 points; the last is joined to the first, which need not be
    // repeated.
    if (m_State.IsClipEmpty() || points == nullptr || count < 3 || !AllFinite(points, 2 * count) ||
        !std::isfinite(lineWidth))
    {
        return;
    }
    const uint32_t color = PackColor(style);
    const float widthInPixels = lineWidth / m_PixelSize;
    if (widthInPixels >= 4.0f)
    {
        DrawPolylineThick(points, count, lineWidth / 2.0f, true, color, style);
    }
    else
    {
        DrawPolylineThin(points, count, LineBand(widthInPixels), true, color, style);
    }
}

void qzpaint::DrawOpenPolyline(const float* points, int32_t count, float lineWidth, qzpaint_style& style)
{
    SelectStyle(style);
    // Two points are enough for an open line, which has count - 1 segments.
    if (m_State.IsClipEmpty() || points == nullptr || count < 2 || !AllFinite(points, 2 * count) ||
        !std::isfinite(lineWidth))
    {
        return;
    }
    const uint32_t color = PackColor(style);
    const float widthInPixels = lineWidth / m_PixelSize;
    // Open lines leave the line texels above 3 pixels, closed ones only from 4 on: 3.5 pixels is
    // drawn thick here and thin by DrawPolyline.
    if (widthInPixels > 3.0f)
    {
        DrawPolylineThick(points, count, lineWidth / 2.0f, false, color, style);
    }
    else
    {
        DrawPolylineThin(points, count, LineBand(widthInPixels), false, color, style);
    }
}

namespace
{
// The points of a polyline with their segments' normals and joints; indices wrap for closed lines.
struct polyline
{
    const float* points;
    int32_t count;
    bool closed;

    planar Point(int32_t i) const
    {
        // The remainder of a negative number is negative or zero in C++, hence the second step:
        // with 4 points, -1 gives -1 and then 3. Joint needs this for the segment before point 0.
        i = ((i % count) + count) % count;
        return {points[2 * i], points[2 * i + 1]};
    }

    planar Normal(int32_t segment) const { return LeftNormal(Direction(Point(segment), Point(segment + 1))); }

    float SquaredLength(int32_t segment) const
    {
        const planar d = Point(segment + 1) - Point(segment);
        return Dot(d, d);
    }

    // The joint offset at point i: the mitre of the segments meeting there; an open line's ends take their
    // segment's normal.
    planar Joint(int32_t i, float parallel, float parallelAtFirst) const
    {
        if (!closed && i == 0)
        {
            return Normal(0);
        }
        if (!closed && i == count - 1)
        {
            return Normal(count - 2);
        }
        // A closed line's last segment asks for joint count, which wraps to 0. It thus gets the
        // same offset, with the same limit, as the first segment did, and the outline closes
        // without a step.
        const int32_t at = ((i % count) + count) % count;
        return Mitre(Normal(at - 1), Normal(at), at == 0 ? parallelAtFirst : parallel);
    }
};
} // namespace

void qzpaint::DrawPolylineThin(const float* points, int32_t count, int32_t band, bool closed, uint32_t color,
                               const qzpaint_style& style)
{
    const float p = m_PixelSize;
    const polyline line{points, count, closed};
    const int32_t segments = closed ? count : count - 1;
    const float shortest = closed ? 0.1f * p : 0.01f * p;
    // Compared with the sine of the turn between two segments: 0.001 is about 0.06 degrees.
    const float parallel = closed ? 0.001f : 0.001f * p * p;
    const float low = float(8 * band + 2);
    const float high = float(8 * band + 8);
    const float reach = 3.0f * p;
    for (int32_t i = 0; i < segments; ++i)
    {
        // A segment below the limit has no reliable direction. The method returns there, and the
        // quads already added stay.
        if (!(line.SquaredLength(i) >= shortest * shortest))
        {
            return;
        }
        const planar a = line.Point(i);
        const planar b = line.Point(i + 1);
        // Neighbouring segments compute the same joint for their shared point, so their quads meet
        // exactly. The offset is in units of the reach, 3 pixels to each side as in DrawLine.
        const planar ma = line.Joint(i, parallel, 0.001f * p * p);
        const planar mb = line.Joint(i + 1, parallel, 0.001f * p * p);
        if (!closed && i == 0)
        {
            // The cap's texels run from clear behind the start into the line.
            const planar back = a - reach * Direction(a, b);
            const planar side = reach * ma;
            AddQuad(At(back - side, 254.0f, low), At(a - side, 257.0f, low), At(a + side, 257.0f, high),
                    At(back + side, 254.0f, high), color, style);
        }
        AddQuad(At(a - reach * ma, kLineU, low), At(b - reach * mb, kLineU, low), At(b + reach * mb, kLineU, high),
                At(a + reach * ma, kLineU, high), color, style);
        if (!closed && i == segments - 1)
        {
            // The end cap mirrors the start: over 3 pixels u runs from 319 to 322 and passes 320,
            // the end of the line texels, one pixel beyond b.
            const planar beyond = b + reach * Direction(a, b);
            const planar side = reach * mb;
            AddQuad(At(b - side, 319.0f, low), At(beyond - side, 322.0f, low), At(beyond + side, 322.0f, high),
                    At(b + side, 319.0f, high), color, style);
        }
    }
}

void qzpaint::DrawPolylineThick(const float* points, int32_t count, float halfWidth, bool closed, uint32_t color,
                                const qzpaint_style& style)
{
    const float p = m_PixelSize;
    const float h = halfWidth;
    const polyline line{points, count, closed};
    const int32_t segments = closed ? count : count - 1;
    const float parallelAtFirst = closed ? 0.001f * p * p : 0.001f;
    for (int32_t i = 0; i < segments; ++i)
    {
        if (!(line.SquaredLength(i) >= (0.1f * p) * (0.1f * p)))
        {
            return;
        }
        const planar a = line.Point(i);
        const planar b = line.Point(i + 1);
        const planar ma = line.Joint(i, 0.001f, parallelAtFirst);
        const planar mb = line.Joint(i + 1, 0.001f, parallelAtFirst);
        const planar d = Direction(a, b);
        if (!closed && i == 0)
        {
            // Across the start: outer corners p behind it, inner ones p into the line.
            const planar n = ma;
            AddQuad(At(a - p * d - (h + p) * n, kSolidU, kOutsideV), At(a + p * d - (h - p) * n, kSolidU, kInsideV),
                    At(a + p * d + (h - p) * n, kSolidU, kInsideV), At(a - p * d + (h + p) * n, kSolidU, kOutsideV),
                    color, style);
        }
        // Three quads side by side: the fringe right of the line, the fringe left of it and the
        // solid middle. A width of 6 pixels puts the fringes 2 to 4 pixels off the centre line and
        // leaves 4 solid pixels between them.
        AddQuad(At(a - (h + p) * ma, kSolidU, kOutsideV), At(b - (h + p) * mb, kSolidU, kOutsideV),
                At(b - (h - p) * mb, kSolidU, kInsideV), At(a - (h - p) * ma, kSolidU, kInsideV), color, style);
        AddQuad(At(a + (h - p) * ma, kSolidU, kInsideV), At(b + (h - p) * mb, kSolidU, kInsideV),
                At(b + (h + p) * mb, kSolidU, kOutsideV), At(a + (h + p) * ma, kSolidU, kOutsideV), color, style);
        AddQuad(At(a - (h - p) * ma, kSolidU, kInsideV), At(b - (h - p) * mb, kSolidU, kInsideV),
                At(b + (h - p) * mb, kSolidU, kInsideV), At(a + (h - p) * ma, kSolidU, kInsideV), color, style);
        if (!closed && i == segments - 1)
        {
            // The mirror of the start: inner corners p before the end, outer ones p beyond it.
            const planar n = mb;
            AddQuad(At(b - p * d - (h - p) * n, kSolidU, kInsideV), At(b + p * d - (h + p) * n, kSolidU, kOutsideV),
                    At(b + p * d + (h + p) * n, kSolidU, kOutsideV), At(b - p * d + (h - p) * n, kSolidU, kInsideV),
                    color, style);
        }
    }
}

void qzpaint::FillTriangle(float x0, float y0, float x1, float y1, float x2, float y2, qzpaint_style& style)
{
    SelectStyle(style);
    if (m_State.IsClipEmpty() || !AllFinite({x0, y0, x1, y1, x2, y2}))
    {
        return;
    }
    constexpr float kFactorLimit = 8.0f;
    const float p = m_PixelSize;
    const planar corner[3] = {{x0, y0}, {x1, y1}, {x2, y2}};
    planar along[3];  // edge j runs from corner j to corner j + 1
    planar inward[3]; // its unit normal into the triangle
    for (int j = 0; j < 3; ++j)
    {
        // The normals point inwards only if the corners come counter-clockwise, so callers have to
        // pass them in that order.
        along[j] = Direction(corner[j], corner[(j + 1) % 3]);
        inward[j] = LeftNormal(along[j]);
    }
    planar inner[3];
    float factor[3];
    for (int j = 0; j < 3; ++j)
    {
        // Corner j joins edge j - 1 (arriving) and edge j (leaving).
        const planar na = inward[(j + 2) % 3];
        const planar nb = inward[j];
        const float cross = Cross(na, nb);
        // The mitre offset again, but without a test for parallel edges: a cross of 0 gives
        // infinite or NaN points, which the check before the drawing catches.
        inner[j] = corner[j] + p * planar{(nb.y - na.y) / cross, (na.x - nb.x) / cross};
        // The tangent of half the turn at the corner: the distance, in units of p, by which the
        // outer lines must be extended to meet. A right angle gives 1, an equilateral corner 1.73,
        // and 8 is passed at corners sharper than about 14 degrees.
        factor[j] = (1.0f - Dot(na, nb)) / cross;
    }
    planar outerStart[3]; // edge j's outer line, begun beyond corner j
    planar outerEnd[3];   // and ended beyond corner j + 1
    for (int j = 0; j < 3; ++j)
    {
        const planar out = -p * inward[j];
        const float extendStart = p * std::min(factor[j], kFactorLimit);
        const float extendEnd = p * std::min(factor[(j + 1) % 3], kFactorLimit);
        outerStart[j] = corner[j] + out - extendStart * along[j];
        outerEnd[j] = corner[(j + 1) % 3] + out + extendEnd * along[j];
    }
    for (int j = 0; j < 3; ++j)
    {
        if (!std::isfinite(inner[j].x) || !std::isfinite(inner[j].y) || !std::isfinite(outerStart[j].x) ||
            !std::isfinite(outerStart[j].y) || !std::isfinite(outerEnd[j].x) || !std::isfinite(outerEnd[j].y))
        {
            return; // corners on one line: no inside to fringe
        }
    }
    const uint32_t color = PackColor(style);
    for (int j = 0; j < 3; ++j)
    {
        AddQuad(At(outerStart[j], kSolidU, kOutsideV), At(outerEnd[j], kSolidU, kOutsideV),
                At(inner[(j + 1) % 3], kSolidU, kInsideV), At(inner[j], kSolidU, kInsideV), color, style);
    }
    for (int j = 0; j < 3; ++j)
    {
        if (factor[j] > kFactorLimit)
        {
            // The cut-off mitre leaves a gap between the two edges' outer ends at this sharp corner.
            AddTriangle(At(outerEnd[(j + 2) % 3], kSolidU, kOutsideV), At(outerStart[j], kSolidU, kOutsideV),
                        At(inner[j], kSolidU, kInsideV), color, style);
        }
    }
    AddTriangle(At(inner[0], 0.0f, 0.0f), At(inner[1], 0.0f, 0.0f), At(inner[2], 0.0f, 0.0f), color, style);
}

void qzpaint::LoadFonts(const qzstring& language, bool display, bool help, bool hud, bool segment,
                        qzlist<uint8_t>& atlas)
{
    (void)language; // the constructor has already chosen the atlas size for the language
    const bool large = GetAtlasSize() == kAtlasSizeLarge;
    auto hasFile = [](const qzstring_path& name) { return qzsysfile_GetFileSize(name) > 0; };
    // Fonts get their index in the order of these blocks, and a font left out moves the later ones
    // down. The positions stay clear of the built-in shapes, which end before column 320 and row
    // 96, and are multiples of 256 so that AddFont can halve them exactly.
    if (display)
    {
        if (!help && !hud && !segment)
        {
            AddFont(qzstring_path("texture/fontdisplay.tff"), atlas, 0, 256);
        }
        else if (large)
        {
            AddFont(qzstring_path("texture/fontdisplay_asian.tff"), atlas, 0, 256);
        }
        else
        {
            AddFont(qzstring_path("texture/fontdisplay.tff"), atlas, 512, 512);
        }
    }
    if (hud && hasFile("texture/hud.tff"))
    {
        AddFont(qzstring_path("texture/hud.tff"), atlas, 512, 0);
    }
    if (help && hasFile("texture/fonthelp.tff"))
    {
        AddFont(qzstring_path("texture/fonthelp.tff"), atlas, large ? 768 : 0, large ? 0 : 512);
    }
    if (segment && hasFile("texture/segment.tff"))
    {
        AddFont(qzstring_path("texture/segment.tff"), atlas, large ? 1024 : 512, large ? 0 : 256);
    }
}

void qzpaint::AddFont(const qzstring_path& file, qzlist<uint8_t>& atlas, int32_t x, int32_t y)
{
    constexpr int32_t kFontLevels = 8;
    qzlist<uint8_t> image;
    uint32_t imageWidth = 0;
    uint32_t imageHeight = 0;
    qzpaint_font converted;
    {
        qzrenderer_font font;
        if (font.Load(file, 1, &image, &imageWidth, &imageHeight))
        {
            // Glyph coordinates are stored as fractions of the atlas at its present size. An image
            // 256 high placed at row 256 ends at 512, which is stored as 512 / 2048 = 0.25.
            const int32_t size = GetAtlasSize();
            const float w = float(imageWidth);
            const float h = float(imageHeight);
            const float a = float(size);
            converted.size = float(font.height);
            converted.glyphs.Reserve(font.GetGlyphs().GetCount());
            for (const qzxfont_glyph& glyph : font.GetGlyphs())
            {
                // The image lies upside down in the atlas: the font's v of 0 (its top row) is the image's top.
                converted.glyphs.PushBack({float(glyph.width), (float(x) + w * glyph.tx1) / a,
                                           (float(y) + h * (1.0f - glyph.ty1)) / a, (float(x) + w * glyph.tx2) / a,
                                           (float(y) + h * (1.0f - glyph.ty2)) / a});
            }
        }
        else
        {
            // A font that fails to load still takes its slot, with no glyphs, so the fonts added
            // later keep their index. The zero sizes make the copying loop below do nothing.
            image.FreeAll();
            imageWidth = 0;
            imageHeight = 0;
        }
    }
    if (m_FontCount < kMaxFonts)
    {
        m_Fonts[m_FontCount++] = std::move(converted);
    }

    // Mip levels 0 to 7 get their own halving of the image, so a glyph's mips never mix with its neighbours
    // through the reserved texels' box filter.
    int32_t width = int32_t(imageWidth);
    int32_t height = int32_t(imageHeight);
    int32_t edge = GetAtlasSize();
    uint64_t levelStart = 0;
    for (int32_t level = 0; level < kFontLevels && edge > 0 && width > 0 && height > 0; ++level)
    {
        // The position is halved along with the level; 256 has become 2 at the last level, 7, so
        // the glyphs stay where their coordinates point.
        const int32_t left = x >> level;
        const int32_t bottom = y >> level;
        // Rows and columns past the level's edge are cut off rather than written past the buffer.
        const int32_t columns = std::clamp(edge - left, 0, width);
        for (int32_t row = 0; row < height && bottom + row < edge; ++row)
        {
            if (columns > 0 && levelStart + uint64_t(edge) * uint64_t(edge) <= atlas.GetCount())
            {
                // The image's last row is written first, which matches the flipped v stored with
                // the glyphs. The test before the copy makes sure that the atlas holds this level
                // in full.
                std::memcpy(atlas.data + levelStart + uint64_t(bottom + row) * uint64_t(edge) + uint64_t(left),
                            image.data + uint64_t(height - 1 - row) * uint64_t(width), uint64_t(columns));
            }
        }
        // Moves past this level before edge is halved, in step with the layout of BuildAtlasImage.
        levelStart += uint64_t(edge) * uint64_t(edge);
        edge /= 2;
        // The next level's image: half the size, odd remainders dropped, 2 x 2 box filtered and rounded.
        const int32_t halfWidth = width / 2;
        const int32_t halfHeight = height / 2;
        for (int32_t row = 0; row < halfHeight; ++row)
        {
            const uint8_t* upper = image.data + uint64_t(2 * row) * uint64_t(width);
            const uint8_t* lower = upper + width;
            // Filtering in place works because the output does not overtake the input: for an
            // image 8 wide, output row 1 is written at bytes 4 to 7, while its source starts at
            // byte 16.
            uint8_t* out = image.data + uint64_t(row) * uint64_t(halfWidth);
            for (int32_t column = 0; column < halfWidth; ++column)
            {
                out[column] = uint8_t(
                    (upper[2 * column] + upper[2 * column + 1] + lower[2 * column] + lower[2 * column + 1] + 2) >> 2);
            }
        }
        width = halfWidth;
        height = halfHeight;
    }
}

const qzpaint_font* qzpaint::SelectFont(const qzpaint_style& style) const
{
    if (m_FontCount == 0)
    {
        return nullptr;
    }
    // An index that names no loaded font falls back to the first, so null means only that there
    // are no fonts at all.
    return &m_Fonts[style.font_index < uint32_t(m_FontCount) ? style.font_index : 0];
}

void qzpaint::AddPreparedQuad(const qzpaint_vertex& a, const qzpaint_vertex& b, const qzpaint_vertex& c,
                              const qzpaint_vertex& d)
{
    // An empty clip region also has no edges and would be taken for unclipped here, so callers
    // must test IsClipEmpty first, as AddQuad and LayoutUnits do. Both triangles use the diagonal
    // from a to c, like EmitQuad.
    if (m_State.edge_count > 0)
    {
        ClipTriangle(a, b, c, 0);
        ClipTriangle(a, c, d, 0);
    }
    else
    {
        EmitQuad(a, b, c, d);
    }
}

template <typename Unit>
void qzpaint::LayoutUnits(const qzpaint_font& font, float scale, float penX, float penY, const Unit* units,
                          uint64_t count, const qzmatrix3f& matrix, qzpaint_style& style)
{
    SelectStyle(style);
    if (m_State.IsClipEmpty())
    {
        return;
    }
    const uint32_t styleColor = PackColor(style);
    // The codes' own colours keep the painter's and the state's alpha but not the style's.
    const uint32_t alpha = uint32_t(qzpaint_vertex::ClampByte(m_GlobalAlpha * m_State.alpha * 255.0f)) << 24;
    uint32_t color = styleColor;
    const qzpaint_gradient& gradient = style.gradient;
    const float* m = matrix.m;
    const float height = scale * font.size;
    const uint64_t glyphCount = font.glyphs.GetCount();
    // Units beyond the limit are not drawn.
    const uint64_t end = std::min<uint64_t>(count, kMaxLineUnits);
    // Captures the colour by reference, so a colour code changes the quads that follow it. The
    // positions passed in are already transformed, so this does the work of MakeVertex without its
    // matrix step.
    auto vertex = [&](float vx, float vy, float u, float v)
    {
        qzpaint_vertex out;
        out.x = vx;
        out.y = vy;
        out.atlas_u = u;
        out.atlas_v = v;
        out.texture_u = 0.0f;
        out.texture_v = 0.0f;
        out.gradient_u = gradient.texture_column;
        out.gradient_v = gradient.enabled != 0 ? (vx - gradient.start[0]) * gradient.direction[0] +
                                                     (vy - gradient.start[1]) * gradient.direction[1]
                                               : 0.0f;
        for (int i = 0; i < 4; ++i)
        {
            out.color[i] = uint8_t(color >> (8 * i));
        }
        return out;
    };
    for (uint64_t i = 0; i < end; ++i)
    {
        const uint32_t code = uint32_t(units[i]);
        if (code >= glyphCount)
        {
            continue;
        }
        // A # followed by r, g, b or ! sets the colour, and neither unit is drawn; before any
        // other unit the # is drawn as usual. The test uses count, not end, so it may look at the
        // unit just past the drawing limit, which still belongs to the text.
        if (code == '#' && i + 1 < count)
        {
            const uint32_t next = uint32_t(units[i + 1]);
            if (next == 'r' || next == 'g' || next == 'b' || next == '!')
            {
                // Red is the lowest byte, as in PackColor, so 0x00b200 is a green of 178. The !
                // goes back to the style's own colour and alpha.
                color = next == 'r'   ? (alpha | 0x0000ffu)
                        : next == 'g' ? (alpha | 0x00b200u)
                        : next == 'b' ? (alpha | 0xff0000u)
                                      : styleColor;
                ++i;
                continue;
            }
        }
        const qzpaint_glyph& glyph = font.glyphs[code];
        const float advance = scale * glyph.advance;
        // Only the pen position goes through the whole matrix; the box is spanned from there by
        // the matrix's two axis vectors, so glyphs turn and stretch with the text.
        const float bottomLeftX = m[0] * penX + m[3] * penY + m[6];
        const float bottomLeftY = m[1] * penX + m[4] * penY + m[7];
        const float bottomRightX = bottomLeftX + m[0] * advance;
        const float bottomRightY = bottomLeftY + m[1] * advance;
        const float upX = m[3] * height;
        const float upY = m[4] * height;
        // Top left, bottom left, bottom right, top right: counter-clockwise like the shapes, as
        // long as the transform does not mirror.
        AddPreparedQuad(vertex(bottomLeftX + upX, bottomLeftY + upY, glyph.left, glyph.top),
                        vertex(bottomLeftX, bottomLeftY, glyph.left, glyph.bottom),
                        vertex(bottomRightX, bottomRightY, glyph.right, glyph.bottom),
                        vertex(bottomRightX + upX, bottomRightY + upY, glyph.right, glyph.top));
        penX += advance;
    }
}

void qzpaint::LayoutGlyphs(const qzpaint_font& font, float scale, float penX, float penY, const qzstring& text,
                           const qzmatrix3f& matrix, qzpaint_style& style)
{
    LayoutUnits(font, scale, penX, penY, text.GetData(), text.GetLength(), matrix, style);
}

void qzpaint::LayoutGlyphsU8(const qzpaint_font& font, float scale, float penX, float penY, const qzstring_u8& text,
                             const qzmatrix3f& matrix, qzpaint_style& style)
{
    // The cast to unsigned bytes matters: where char is signed, a byte above 127 would turn into a
    // huge code and be skipped. Each byte counts as one glyph code.
    LayoutUnits(font, scale, penX, penY, reinterpret_cast<const uint8_t*>(text.GetData()), text.GetLength(), matrix,
                style);
}

namespace
{
// The unscaled width of the units with a glyph.
template <typename Unit> float SumAdvances(const qzpaint_font& font, const Unit* units, uint64_t count)
{
    float sum = 0.0f;
    const uint64_t glyphCount = font.glyphs.GetCount();
    for (uint64_t i = 0; i < count; ++i)
    {
        // The same test as in LayoutUnits, so a unit without a glyph adds no width.
        if (uint32_t(units[i]) < glyphCount)
        {
            sum += font.glyphs[uint32_t(units[i])].advance;
        }
    }
    return sum;
}

// Word wrap: calls line(first, last) for each line and returns their number. The running width is summed unit
// by unit in the order a fresh measurement would add them, so it equals MeasureText of the same range.
template <typename OnLine>
int32_t WrapText(const qzpaint_font* font, const char16_t* units, int64_t length, float size, float maxWidth,
                 OnLine line)
{
    if (length < 2)
    {
        return 0;
    }
    // Without a font all widths are 0, so with a positive maxWidth only newlines and the end of
    // the text finish a line.
    const float scale = font != nullptr ? font->ScaleFor(size) : 0.0f;
    const uint64_t glyphCount = font != nullptr ? font->glyphs.GetCount() : 0;
    int64_t start = 0;
    int32_t lines = 0;
    // The latest place to break: the line would end at breakEnd and the next one start at
    // breakRestart. Once locked is set, the place is a space, and other units no longer replace
    // it.
    int64_t breakEnd = -1;
    int64_t breakRestart = -1;
    bool locked = false;
    float sum = 0.0f;
    int64_t summed = -1; // the sum covers start to summed
    auto restartAt = [&](int64_t first)
    {
        start = first;
        locked = false;
        sum = 0.0f;
        summed = first - 1;
    };
    int64_t i = 1;
    while (i <= length - 1)
    {
        // Catches up to the unit before i, so the width covers start to i - 1. Each unit is added
        // once per line instead of measuring the line anew at every step.
        while (summed < i - 1)
        {
            ++summed;
            if (uint32_t(units[summed]) < glyphCount)
            {
                sum += font->glyphs[uint32_t(units[summed])].advance;
            }
        }
        const float width = sum * scale;
        if (width >= maxWidth)
        {
            // A break left from an earlier line would restart here again: take one unit instead, so narrow
            // widths still move on.
            if (breakRestart <= start)
            {
                breakEnd = start;
                breakRestart = start + 1;
            }
            // With letters 1 wide and a maxWidth of 5, the width reaches 5 at i = 5; the line is
            // then 0 to 4, and the next one starts at 5.
            line(start, breakEnd);
            ++lines;
            const int64_t restart = breakRestart;
            restartAt(restart);
            i = restart + 1;
            continue;
        }
        const bool last = i == length - 1;
        if (units[i] == u'\n' || last)
        {
            // A newline inside the text is left out of the line, while the last unit of the text
            // is included. Two newlines in a row give a line whose end lies before its start,
            // which the callback must accept.
            line(start, last ? i : i - 1);
            ++lines;
            restartAt(i + 1);
        }
        else if (units[i] == u' ' && width >= 0.8f * maxWidth)
        {
            // Only a space in the last fifth of the width is taken, so lines do not get very
            // short, and the space belongs to neither line. With letters 1 wide and a maxWidth of
            // 10, a space at 9 ends the line at 8 and restarts at 10.
            breakEnd = i - 1;
            breakRestart = i + 1;
            locked = true;
        }
        else if (!locked)
        {
            // No such space yet: the line may be broken after this unit, even in the middle of a
            // word.
            breakEnd = i;
            breakRestart = i + 1;
        }
        ++i;
    }
    // A break just before the last unit leaves it after the loop: it is the last line.
    if (start <= length - 1)
    {
        line(start, length - 1);
        ++lines;
    }
    return lines;
}
} // namespace

void qzpaint::DrawTextUnits(float x, float y, const char16_t* units, uint64_t count, float size, uint32_t alignment,
                            qzpaint_style& style)
{
    const qzpaint_font* font = SelectFont(style);
    if (font == nullptr)
    {
        return;
    }
    const float scale = font->ScaleFor(size);
    const float width = scale * SumAdvances(*font, units, count);
    // The lower two bits count half widths to the left, the bits from 16 up half heights down. 17
    // centres the text both ways, 18 puts its right end at x and its middle at y, and 0 starts it
    // at x with its bottom at y.
    const float penX = x - float(alignment & 3u) * 0.5f * width;
    const float penY = y - float(alignment >> 4) * 0.5f * size;
    LayoutUnits(*font, scale, penX, penY, units, count, m_State.matrix, style);
}

void qzpaint::DrawText(float x, float y, const qzstring& text, float size, uint32_t alignment, qzpaint_style& style)
{
    DrawTextUnits(x, y, text.GetData(), text.GetLength(), size, alignment, style);
}

int32_t qzpaint::DrawTextLines(float x, float y, const qzstring& text, float size)
{
    const qzpaint_font* font = SelectFont(m_DefaultStyle);
    const int64_t length = int64_t(text.GetLength());
    const char16_t* units = text.GetData();
    int32_t lines = 0;
    int64_t start = 0;
    for (int64_t i = 0; i < length; ++i)
    {
        const bool last = i == length - 1;
        if (units[i] != u'\n' && !last)
        {
            continue;
        }
        // An empty line ends before it starts, which makes the number of units passed on 0: it
        // draws nothing but still moves y down and counts.
        const int64_t end = last ? i : i - 1;
        if (font != nullptr)
        {
            LayoutUnits(*font, font->ScaleFor(size), x, y, units + start, uint64_t(end - start + 1), m_State.matrix,
                        m_DefaultStyle);
        }
        ++lines;
        y -= size;
        start = i + 1;
    }
    return lines;
}

int32_t qzpaint::DrawTextWrapped(float x, float y, const qzstring& text, float size, float lineStep, float maxWidth,
                                 uint32_t alignment)
{
    return DrawTextWrappedStyled(x, y, text, size, lineStep, maxWidth, alignment, m_DefaultStyle);
}

int32_t qzpaint::DrawTextWrappedStyled(float x, float y, const qzstring& text, float size, float lineStep,
                                       float maxWidth, uint32_t alignment, qzpaint_style& style)
{
    const char16_t* units = text.GetData();
    return WrapText(m_FontCount > 0 ? &m_Fonts[0] : nullptr, units, int64_t(text.GetLength()), size, maxWidth,
                    [&](int64_t first, int64_t last)
                    {
                        // An empty line is not drawn but still takes its step down, so blank lines
                        // in the text stay visible as gaps.
                        if (last >= first)
                        {
                            DrawTextUnits(x, y, units + first, uint64_t(last - first + 1), size, alignment, style);
                        }
                        y -= lineStep;
                    });
}

int32_t qzpaint::CountTextLines(const qzstring& text, float size, float maxWidth) const
{
    // Wraps by the same rule and font as DrawTextWrappedStyled, so the count equals what that
    // returns for the same text, size and width.
    return WrapText(m_FontCount > 0 ? &m_Fonts[0] : nullptr, text.GetData(), int64_t(text.GetLength()), size, maxWidth,
                    [](int64_t, int64_t) {});
}

float qzpaint::MeasureText(const qzstring& text, int64_t first, int64_t last, float size) const
{
    if (m_FontCount == 0 || first < 0)
    {
        return 0.0f;
    }
    // Both ends are inclusive, and last may lie past the text: 1 to 9 of a text of 4 units
    // measures units 1 to 3. An empty text gives an end of -1 and so a width of 0.
    const int64_t end = std::min(last, int64_t(text.GetLength()) - 1);
    if (end < first)
    {
        return 0.0f;
    }
    const qzpaint_font& font = m_Fonts[0];
    return SumAdvances(font, text.GetData() + first, uint64_t(end - first + 1)) * font.ScaleFor(size);
}

void qzpaint::DrawTextCenteredU8(float x, float y, const qzstring_u8& text, float size)
{
    const qzpaint_font* font = SelectFont(m_DefaultStyle);
    if (font == nullptr)
    {
        return;
    }
    const uint8_t* units = reinterpret_cast<const uint8_t*>(text.GetData());
    const float scale = font->ScaleFor(size);
    const float width = scale * SumAdvances(*font, units, text.GetLength());
    // The same placement as alignment 17 in DrawTextUnits, here for bytes: half the width to the
    // left and half the size down.
    LayoutUnits(*font, scale, x - 0.5f * width, y - 0.5f * size, units, text.GetLength(), m_State.matrix,
                m_DefaultStyle);
}
