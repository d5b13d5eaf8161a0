#pragma once
#include "core/memory/qzlist.h"
#include "core/numerics/qzmatrix3f.h"
#include "core/strings/qzstring.h"
#include "menu/qzpaint_font.h"
#include "menu/qzpaint_point.h"
#include "menu/qzpaint_state.h"
#include "menu/qzpaint_statestack.h"
#include "menu/qzpaint_style.h"
#include "menu/qzpaint_vertex.h"
#include "renderer/qzrenderer_records.h"
#include "xgl/shaders/gui/qzxglshader_paint.h"
#include "xgl/shaders/gui/qzxglshader_paint_blit.h"
#include "xgl/textures/qztexture_ref.h"

#include <cstdint>
#include <memory>

class qzpaint_commandlist;
class qzstring_path;
class qzstring_u8;
class qzrenderer_state;
class qztexture;

// The batched 2D painter: drawing operations append finished triangles to one vertex and one 16-bit index buffer,
// cut into batches at every texture or draw-mode change, and record a command list that draws the batches in call
// order. A frame is Begin, drawing, FlushBatch, UploadTextures, the command list's Execute, RewindBuffers. One per
// owner (the shell's menus, the simulator's instruments); the owner's render thread only.
class qzpaint
{
public:
    static constexpr uint32_t kIndexLimit = 32768;      // a batch's indices stay below this
    static constexpr uint32_t kInitialVertices = 32768; // entries of both buffers at construction
    static constexpr uint64_t kGradientBands = 31;      // columns of the gradient texture beside the white corner

    // language: two letters; "jp" and "cn" need the large glyph atlas. The flags choose the fonts to load.
    qzpaint(const qzstring& language, bool displayFont, bool helpFont, bool hudFont, bool segmentFont);
    qzpaint(const qzpaint&) = delete;
    qzpaint& operator=(const qzpaint&) = delete;
    ~qzpaint();

    // Opens a frame on the viewport: x runs 0 to 1 across it, y 0 to aspect upwards. A width or height of 0
    // counts as 1.
    void Begin(const qzrenderer_rect& viewport);
    // Appends prepared vertices to the current batch, closing it first when it would pass 32767 vertices.
    void EmitTriangle(const qzpaint_vertex& first, const qzpaint_vertex& second, const qzpaint_vertex& third);
    void EmitQuad(const qzpaint_vertex& first, const qzpaint_vertex& second, const qzpaint_vertex& third,
                  const qzpaint_vertex& fourth);
    // Makes the style's texture (or the default one) and draw mode current, closing the batch on a change, and
    // resolves its gradient's texture column.
    void SelectStyle(qzpaint_style& style);
    // Records the current batch as a draw; nothing for an empty batch.
    void FlushBatch();
    // Hands pending texture creation and region uploads to the renderer.
    void UploadTextures(qzrenderer_state* ctx);
    // Starts the buffers over; call right after the command list has played.
    void RewindBuffers();

    // The base state from the mapping: scale by view scale x / view width, move to the origin, no clip, alpha 1;
    // empties the stack. Returns the pixel size, one viewport pixel in painter units.
    float ResetState();
    // Saves the state, then lets matrix act on points before the current transform. Callers whose matrix scales
    // multiply the state's scale themselves.
    void PushTransform(const qzmatrix3f& matrix);
    // Restores the latest saved state; nothing when none is saved.
    void PopState();
    // Saves the state (even inside an empty region: every call needs its PopState), then narrows the clip region
    // to the rectangle in current coordinates. A polygon needing more than 8 edges keeps its first 8.
    void PushClipRect(float x, float y, float width, float height);
    // Cuts the clip polygon to the inner side of the line through q with outward normal n.
    void ClipToLine(float qx, float qy, float nx, float ny);
    // Clips a prepared triangle against the clip edges from firstEdge on and emits what is left, in the input's
    // winding. Triangles with a non-finite distance to an edge are dropped.
    void ClipTriangle(const qzpaint_vertex& a, const qzpaint_vertex& b, const qzpaint_vertex& c, uint64_t firstEdge);
    // Build the vertices of untransformed points (transform, texture and gradient coordinates, the packed colour)
    // and emit them, clipped; nothing inside an empty region. A quad is the triangles 1-2-3 and 1-3-4.
    void AddTriangle(const qzpaint_point& a, const qzpaint_point& b, const qzpaint_point& c, uint32_t color,
                     const qzpaint_style& style);
    void AddQuad(const qzpaint_point& a, const qzpaint_point& b, const qzpaint_point& c, const qzpaint_point& d,
                 uint32_t color, const qzpaint_style& style);
    // The style's colour as vertex bytes, R in the lowest byte: RGB truncated to bytes, alpha multiplied by the
    // global and the state alpha.
    uint32_t PackColor(const qzpaint_style& style) const;
    // Runs the style's gradient from (x0, y0), parameter 0, to (x1, y1), parameter 1, in current coordinates.
    void SetGradientAxis(float x0, float y0, float x1, float y1, qzpaint_style& style) const;
    // Finds or makes the texture band of the style's stops and stores its column; column 0 without a gradient.
    void SelectGradient(qzpaint_style& style);

    // Anti-aliased shapes in current coordinates. Each outline gets a fringe 2 pixels wide (one inside, one
    // outside) whose atlas coverage falls from full to none; quads run counter-clockwise. Non-finite arguments
    // draw nothing.
    void FillRect(float x, float y, float width, float height, qzpaint_style& style);
    // The rectangle shows texture coordinates s to s + ds and t to t + dt; the style keeps that mapping.
    void FillRectUV(float x, float y, float width, float height, float s, float t, float ds, float dt,
                    qzpaint_style& style);
    void FillRoundedRect(float x, float y, float width, float height, float radius, qzpaint_style& style);
    // The outline as a closed polyline in the default style.
    void StrokeRect(float x, float y, float width, float height, float lineWidth);
    void FillCircle(float cx, float cy, float radius, qzpaint_style& style);
    // A circle of lineWidth in the default style; nothing below about half a pixel of radius.
    void StrokeCircle(float cx, float cy, float radius, float lineWidth);
    // The instruments' scale band: always between radii 0.285 and 0.335 about the origin, from angle0 to angle1
    // (radians); centre, radius and band width are taken but not used.
    void FillRingSegment(float x, float y, float radius, float bandWidth, float angle0, float angle1,
                         qzpaint_style& style);
    // Below 4 pixels of width a 6-pixel band of the atlas's line texels, from 4 pixels a fringed rectangle.
    void DrawLine(float x0, float y0, float x1, float y1, float lineWidth, qzpaint_style& style);
    // points: x, y pairs. Closed: at least 3 points; mitred joints without a limit, so sharp corners of thick
    // lines make long spikes. A segment below its minimum length ends the drawing.
    void DrawPolyline(const float* points, int32_t count, float lineWidth, qzpaint_style& style);
    // Open: at least 2 points; thin lines get rounded-off caps, thick ones fringes across both ends.
    void DrawOpenPolyline(const float* points, int32_t count, float lineWidth, qzpaint_style& style);
    // Corners counter-clockwise; corners sharper than about 14 degrees get their fringe closed by a triangle.
    void FillTriangle(float x0, float y0, float x1, float y1, float x2, float y2, qzpaint_style& style);

    // Text from up to four bitmap fonts in the glyph atlas. Units are looked up directly as glyph codes; codes
    // without a glyph are skipped and take no room. Inside a text "#r", "#g", "#b" switch to red, green, blue and
    // "#!" back to the style's colour; a line draws at most its first 256 units. size is the glyph cell's
    // height in painter units.
    static constexpr int32_t kMaxFonts = 4;
    static constexpr uint64_t kMaxLineUnits = 256;

    // Loads the fonts the flags ask for into the atlas image (top level and its first mip levels) and the font
    // table: display, HUD, help, segment, in that order of indices; all but the display font only when their
    // file is not empty.
    void LoadFonts(const qzstring& language, bool display, bool help, bool hud, bool segment, qzlist<uint8_t>& atlas);
    // Loads one font file into the next font entry (while fewer than four exist) and copies its image upside
    // down into mip levels 0 to 7 of atlas with its top-left corner at texel (x, y) of the top level. A file that
    // fails to load leaves an entry without glyphs.
    void AddFont(const qzstring_path& file, qzlist<uint8_t>& atlas, int32_t x, int32_t y);
    // One line. alignment & 3: 0 left edge at x, 1 centred on x, 2 right edge at x; alignment >> 4: 0 cell
    // bottom at y, 1 centred on y, 2 cell top at y. The width counts every unit, also past the 256th.
    void DrawText(float x, float y, const qzstring& text, float size, uint32_t alignment, qzpaint_style& style);
    // Lines split at newlines, downwards from (x, y) by size, in the default style; returns the line count.
    int32_t DrawTextLines(float x, float y, const qzstring& text, float size);
    // Word-wrapped to maxWidth, each line drawn with DrawText and lineStep below the one before; returns the line
    // count. A line breaks at a space once it reaches 80 % of the width, else after the unit that made it too
    // wide; every line takes at least one unit. Texts of fewer than two units draw nothing.
    int32_t DrawTextWrapped(float x, float y, const qzstring& text, float size, float lineStep, float maxWidth,
                            uint32_t alignment);
    int32_t DrawTextWrappedStyled(float x, float y, const qzstring& text, float size, float lineStep, float maxWidth,
                                  uint32_t alignment, qzpaint_style& style);
    // The lines the wrapped operations would draw.
    int32_t CountTextLines(const qzstring& text, float size, float maxWidth) const;
    // The width of units first to last (inclusive, cut at the end) in font 0.
    float MeasureText(const qzstring& text, int64_t first, int64_t last, float size) const;
    // 8-bit text centred on (x, y) both ways, in the default style.
    void DrawTextCenteredU8(float x, float y, const qzstring_u8& text, float size);
    // The glyph quads of a text with its cells' bottom-left corner at the pen, mapped by matrix.
    void LayoutGlyphs(const qzpaint_font& font, float scale, float penX, float penY, const qzstring& text,
                      const qzmatrix3f& matrix, qzpaint_style& style);
    void LayoutGlyphsU8(const qzpaint_font& font, float scale, float penX, float penY, const qzstring_u8& text,
                        const qzmatrix3f& matrix, qzpaint_style& style);

    int32_t GetFontCount() const { return m_FontCount; }

    const qzpaint_font& GetFont(int32_t index) const { return m_Fonts[index]; }

    // The style of StrokeRect, StrokeCircle and the plain text operations.
    qzpaint_style& GetDefaultStyle() { return m_DefaultStyle; }

    // The current state, which callers may change directly after a save (matrix with scale, alpha to dim).
    qzpaint_state& GetState() { return m_State; }

    const qzpaint_state& GetState() const { return m_State; }

    const qzpaint_statestack& GetStateStack() const { return m_StateStack; }

    float GetGlobalAlpha() const { return m_GlobalAlpha; }

    // Multiplies the alpha of everything drawn from now on; screens fade with it.
    void SetGlobalAlpha(float alpha) { m_GlobalAlpha = alpha; }

    // The instruments' own mapping after Begin; ResetState applies it.
    void SetViewScale(float x, float y)
    {
        m_ViewScaleX = x;
        m_ViewScaleY = y;
    }

    void SetOrigin(float x, float y)
    {
        m_OriginX = x;
        m_OriginY = y;
    }

    void SetViewSize(float width, float height)
    {
        m_ViewWidth = width;
        m_ViewHeight = height;
    }

    float GetPixelSize() const { return m_PixelSize; }

    uint64_t GetGradientKeyCount() const { return m_GradientKeys.GetCount(); }

    qzpaint_commandlist* GetCommandList() const { return m_CommandList; }

    const qzlist<qzrenderer_vertex5>& GetVertexBuffer() const { return m_Vertices; }

    const qzlist<uint16_t>& GetIndexBuffer() const { return m_Indices; }

    // The open batch: its vertices start at GetBatchFirstVertex in the vertex buffer.
    uint32_t GetBatchFirstVertex() const { return m_FirstVertex; }

    uint32_t GetBatchVertexCount() const { return m_VertexCount; }

    uint32_t GetBatchFirstIndex() const { return m_FirstIndex; }

    uint32_t GetBatchIndexCount() const { return m_IndexCount; }

    const qztexture_ref& GetDefaultTexture() const { return m_DefaultTexture; }

    const qztexture_ref& GetAtlasTexture() const { return m_AtlasTexture; }

    const qztexture_ref& GetGradientTexture() const { return m_GradientTexture; }

    uint64_t GetBatchesClosed() const { return m_BatchesClosed; }

    uint64_t GetVerticesDrawn() const { return m_VerticesDrawn; }

    // The glyph atlas's edge in texels and the texel size, shared by every painter of the program: 2048 until a
    // painter for "jp" or "cn" was built, 4096 from then on.
    static int32_t GetAtlasSize();
    static float GetAtlasTexelSize();
    // Back to a given size for the painters built from now on: 2048 or 4096 (tests that build painters for
    // several languages start over with it).
    static void SetAtlasSize(int32_t size);

    // The atlas's top level with the reserved texels and its full mip chain, as the constructor creates it.
    static qzlist<uint8_t> BuildAtlasImage(int32_t size);

private:
    // Closes the batch when it holds more than vertexLimit vertices, and doubles a buffer that has no room for
    // the vertices and indices of one more shape.
    void MakeRoom(uint32_t vertexLimit, uint32_t vertices, uint32_t indices);
    qzpaint_vertex MakeVertex(const qzpaint_point& point, uint32_t color, const qzpaint_style& style) const;
    // The font a style selects: its index, or font 0 for an index past the loaded ones; null without fonts.
    const qzpaint_font* SelectFont(const qzpaint_style& style) const;
    template <typename Unit>
    void LayoutUnits(const qzpaint_font& font, float scale, float penX, float penY, const Unit* units, uint64_t count,
                     const qzmatrix3f& matrix, qzpaint_style& style);
    void DrawTextUnits(float x, float y, const char16_t* units, uint64_t count, float size, uint32_t alignment,
                       qzpaint_style& style);
    // Clips (as the triangles 1-2-3 and 1-3-4) or emits a quad of prepared vertices.
    void AddPreparedQuad(const qzpaint_vertex& a, const qzpaint_vertex& b, const qzpaint_vertex& c,
                         const qzpaint_vertex& d);
    // The polylines' two paths; joints and lengths as the public calls describe.
    void DrawPolylineThin(const float* points, int32_t count, int32_t band, bool closed, uint32_t color,
                          const qzpaint_style& style);
    void DrawPolylineThick(const float* points, int32_t count, float halfWidth, bool closed, uint32_t color,
                           const qzpaint_style& style);

    // Mapping (painter units unless named).
    float m_ViewWidth = 512.0f;
    float m_ViewHeight = 512.0f;
    float m_OriginX = 0.0f;
    float m_OriginY = 0.0f;
    float m_ViewScaleX = 1.0f;
    float m_ViewScaleY = 1.0f;
    float m_PixelUnit = 1.0f;
    float m_AbsoluteAspect = 1.0f;
    float m_ViewportWidth = 512.0f;  // pixels
    float m_ViewportHeight = 512.0f; // pixels
    float m_Aspect = 1.0f;           // height / width
    float m_PixelSize = 1.0f / 512.0f;

    qzpaint_commandlist* m_CommandList = nullptr; // owned

    bool m_DisplayFont = false;
    bool m_HelpFont = false;
    bool m_HudFont = false;
    bool m_SegmentFont = false;

    std::unique_ptr<qzxglshader_paint> m_Shader;
    std::unique_ptr<qzxglshader_paint_blit>
        m_BlitShader; // only when its source exists; the painter never draws with it

    uint32_t m_DrawMode = 0;
    qztexture_ref m_DefaultTexture;     // "texture/paint_color"
    qztexture_ref m_AtlasTexture;       // "qzpaint::TextureAlpha_<size>_<fonts>", shared by such painters
    qztexture_ref m_GradientTexture;    // "qzpaint::GradientTexture"
    qzlist<uint64_t, 8> m_GradientKeys; // a key's place is its band; never shortened
    bool m_GradientsFullLogged = false;

    uint32_t m_VertexCount = 0; // of the current batch
    uint32_t m_FirstVertex = 0;
    uint32_t m_IndexCount = 0;
    uint32_t m_FirstIndex = 0;
    qzlist<qzrenderer_vertex5> m_Vertices; // used as an array of its count; only grows
    qzlist<uint16_t> m_Indices;            // likewise; relative to the batch's first vertex

    qzpaint_style m_DefaultStyle;
    qzpaint_state m_State;
    qzpaint_statestack m_StateStack;
    float m_GlobalAlpha = 1.0f;
    // Not a texture anyone can hold, so the first draw always opens a batch.
    const qztexture* m_BatchTexture = reinterpret_cast<const qztexture*>(uintptr_t(1));

    uint64_t m_BatchesClosed = 0; // since Begin
    uint64_t m_VerticesDrawn = 0; // since Begin
    int32_t m_FontCount = 0;
    qzpaint_font m_Fonts[kMaxFonts];
};
