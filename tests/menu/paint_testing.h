#pragma once
#include "core/memory/qzlist.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_path.h"
#include "file/qz2file.h"
#include "file/qzimage.h"
#include "menu/qzpaint.h"
#include "menu/qzpaint_commandlist.h"
#include "menu/qzpaint_testing.h"
#include "renderer/qzrenderer_state.h"
#include "shell/menu_metrics.h"
#include "shell/qzprogrammodule.h"
#include "support/qztest_tempfolder.h"
#include "xgl/textures/qzrenderer_font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// A display font whose glyphs (codes 32 to 127) are cells 10 pixels high and 10 wide, so a text of n units at
// size s is n × s wide and s high.
inline std::vector<uint8_t> paint_MakeSquareFont()
{
    qzrenderer_font font;
    font.height = 10;
    font.texture_width = 8;
    font.texture_height = 4;
    font.texture_data.Resize(8 * 4, 255);
    for (uint32_t code = 32; code < 128; ++code)
    {
        qzxfont_glyph glyph;
        glyph.code = code;
        glyph.width = 10;
        glyph.tx2 = 1.0f;
        glyph.ty2 = 1.0f;
        font.glyph_list.PushBack(glyph);
    }
    qzlist<uint8_t> bytes;
    qz2file::WriteBinary(bytes, {&qztype::Get<qzrenderer_font>(), &font});
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// A width x height 24-bit bitmap at path (folders made as needed).
inline void paint_WriteBitmap(const std::filesystem::path& path, int32_t width, int32_t height)
{
    std::filesystem::create_directories(path.parent_path());
    qzimage image;
    image.width = width;
    image.height = height;
    image.components = 3;
    image.bits_per_component = 8;
    image.data.Resize(uint64_t(width) * uint64_t(height) * 3, 0x80);
    qzimage::SaveBmp(image, qzstring::ConstructFromChars(4096, path.string().c_str()));
}

// The module manager's frame over a whole 800 x 450 screen at time 1 s.
inline qzprogrammodule_frame paint_MenuFrame(double frameTime = 0.016)
{
    qzprogrammodule_frame frame;
    frame.time = 1.0;
    frame.frame_time = frameTime;
    frame.width = 800;
    frame.height = 450;
    frame.screen_width = 800;
    frame.screen_height = 450;
    return frame;
}

// The bounding box of vertices: left, bottom, right, top.
inline std::array<float, 4> paint_Bounds(const std::vector<qzpaint_vertex>& vertices)
{
    std::array<float, 4> box = {1e9f, 1e9f, -1e9f, -1e9f};
    for (const qzpaint_vertex& v : vertices)
    {
        box[0] = std::min(box[0], v.x);
        box[1] = std::min(box[1], v.y);
        box[2] = std::max(box[2], v.x);
        box[3] = std::max(box[3], v.y);
    }
    return box;
}

// The vertices of one colour (bytes R, G, B, A), in order: tests pick a control's parts apart by their colours.
inline std::vector<qzpaint_vertex> paint_OfColor(const std::vector<qzpaint_vertex>& vertices,
                                                 const std::array<uint8_t, 4>& color)
{
    std::vector<qzpaint_vertex> out;
    for (const qzpaint_vertex& v : vertices)
    {
        if (std::equal(color.begin(), color.end(), v.color))
        {
            out.push_back(v);
        }
    }
    return out;
}

// Controls drawn on the real painter, 800 x 450 pixels, in a folder of their own holding the display font,
// "texture/paint_color" and a 64 x 32 "texture/paint_wide", with the menu metrics filled as at start-up.
class paint_drawfixture : public ::testing::Test
{
protected:
    paint_drawfixture()
        : m_Previous(std::filesystem::current_path())
    {
        std::filesystem::create_directories(m_Folder.GetPath() / "texture");
        qztest_tempfolder::Write(m_Folder.File("texture/fontdisplay.tff"), paint_MakeSquareFont());
        paint_WriteBitmap(m_Folder.GetPath() / "texture/paint_color.bmp", 16, 16);
        paint_WriteBitmap(m_Folder.GetPath() / "texture/paint_wide.bmp", 64, 32);
        std::filesystem::current_path(m_Folder.GetPath());
        const float insets[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        menu_metrics::Fill(insets);
        painter = std::make_unique<qzpaint>(qzstring("en"), true, false, false, false);
        painter->Begin(paint_Viewport(800, 450));
    }

    ~paint_drawfixture() override
    {
        painter->FlushBatch();
        painter->UploadTextures(&context);
        painter->GetCommandList()->Execute(&context);
        painter->RewindBuffers();
        painter.reset();
        std::filesystem::current_path(m_Previous);
    }

    // The open batch's vertices; the batch is closed afterwards.
    std::vector<qzpaint_vertex> Take()
    {
        std::vector<qzpaint_vertex> out = paint_BatchVertices(*painter);
        painter->FlushBatch();
        return out;
    }

    // One recorded draw: its texture and its vertices.
    struct batch
    {
        const qztexture* texture = nullptr;
        std::vector<qzpaint_vertex> vertices;
    };

    // Every batch recorded since Begin, in order (the open batch is closed first).
    std::vector<batch> Batches()
    {
        painter->FlushBatch();
        std::vector<batch> out;
        const qzpaint_commandlist& list = *painter->GetCommandList();
        for (uint64_t i = 0; i < list.GetCommandCount(); ++i)
        {
            const qzpaint_command& command = list.GetCommand(i);
            if (command.kind != qzpaint_command::kDraw)
            {
                continue;
            }
            qzpaint_drawcommand draw;
            std::memcpy(&draw, list.GetPayload(command), sizeof(draw));
            batch& recorded = out.emplace_back();
            recorded.texture = draw.texture;
            for (uint32_t v = 0; v < draw.vertex_count; ++v)
            {
                recorded.vertices.push_back(std::bit_cast<qzpaint_vertex>(draw.vertices->data[draw.first_vertex + v]));
            }
        }
        return out;
    }

    float Pixel() const { return 1.0f / 800.0f; }

    qztest_tempfolder m_Folder{"paint_controls"};
    std::filesystem::path m_Previous;
    paintrenderer renderer;
    qztest_currentrenderer current{&renderer};
    qzrenderer_state context{"global"};
    std::unique_ptr<qzpaint> painter;
};
