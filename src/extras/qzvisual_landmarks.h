#pragma once
#include "core/memory/qzlist.h"
#include "core/numerics/qzvector3d.h"
#include "core/strings/qzstring_u8.h"
#include "renderer/qzrenderer_mesh.h"
#include "renderer/qzrenderer_records.h"
#include "scene/objects/qzscene_object_customdraw.h"
#include "xgl/shaders/helpers/qzxglshader_guideline_font.h"
#include "xgl/textures/qzrenderer_font.h"

#include <cstdint>

// The guideline's height label: a few glyph quads kept at a steady size on screen at the text position, drawn
// twice (a dark shadow, then the text) and faded out with distance. Its glyphs go into one of four buffers in turn,
// so a buffer the last frames still draw from is never overwritten. Owned by its qzvisual_guidelines; render thread.
class qzvisual_landmarks : public qzscene_object_customdraw
{
public:
    static constexpr int32_t kBuffers = 4;
    static constexpr uint32_t kBufferBytes = 768; // each buffer's zero-filled first block
    static constexpr uint32_t kMaxGlyphs = 12;    // what one buffer holds
    static constexpr double kFadeStart = 1500.0;  // m: full strength up to here
    static constexpr double kFadeEnd = 2000.0;    // m: gone from here on

    qzvisual_landmarks();
    ~qzvisual_landmarks() override;

    // Loads the font and the shader and makes the four buffers; false when the font or the shader does not load.
    bool Build();
    // The label for a model at heightAboveGround (m), at position; imperial shows feet. Advances the buffer.
    void SetLabel(const qzvector3d& position, double heightAboveGround, bool imperial);

    // "3.2m" to 5 m with one decimal, "8m" above; imperial whole feet, "10ft".
    static qzstring_u8 FormatHeight(double heightAboveGround, bool imperial);
    // The distance fade: 1 to kFadeStart, then down to 0 at kFadeEnd.
    static double Fade(double distance);

    bool PrepareDraw(qzrenderer_state* ctx, qzxglpatch* patch, const qzcamera& camera, int32_t passIndex) override;
    void DrawCustom(qzrenderer_state* ctx, const qzcamera& camera, const qzmatrix4d& entryTransform, qzxglpatch* patch,
                    int32_t passIndex, const qzrenderer_pipelinestate& drawState,
                    const qzxgltexture_set& passTextures) override;

    int32_t GetBufferIndex() const { return m_BufferIndex; }

    double GetScale() const { return m_Scale; }

    const qzstring_u8& GetText() const { return m_Text; }

    const qzvector3d& GetTextPosition() const { return m_TextPosition; }

    // How often the label was drawn in the last DrawCustom (shadow, then text).
    int32_t GetLastDrawCount() const { return m_LastDraws; }

private:
    qzxglshader_guideline_font m_Shader;
    qzrenderer_font m_Font;
    qzrenderer_mesh m_Buffers[kBuffers]; // "vb_landmarks"
    qzlist<qzrenderer_vertex2> m_Vertices;
    qzlist<uint16_t> m_Indices;
    qzlist<int64_t> m_Glyphs;
    qzstring_u8 m_Text;
    int32_t m_BufferIndex = 0;
    uint32_t m_GlyphCount = 0;    // of the current buffer
    bool m_UploadPending = false; // the current buffer takes the vertices at the next draw
    bool m_Built = false;
    qzvector3d m_TextPosition; // m, world
    double m_Scale = 1.0;      // the label's alpha: fades in over the last metre above ground
    int32_t m_LastDraws = 0;
};
