#pragma once
#include <cstdint>

class qzguiobject;
class qzscenemodel_recording;
class qztexture;

// The program's memory by owner, for the test switch's memory report, in bytes. The texture figures are what the
// renderer holds for the textures (a software rasteriser keeps them in the process's heap); the others are the
// owners' own blocks of the counted heap. Render thread.
struct qzsim_memoryowners
{
    uint64_t render_targets = 0; // framebuffer textures and their multisample, depth and stencil buffers
    uint64_t gui_atlases = 0;    // the GUI's atlas textures with the alpha kept for hit tests, the painters' atlases
    uint64_t fonts = 0;          // the bitmap fonts' glyph atlases
    uint64_t device_buffers = 0; // meshes, streaming rings, indirect and storage buffers
    uint64_t recordings = 0;     // the pilots' recorders: snapshot rings, recording and frame buffers
    uint64_t texts = 0;          // the language texts and the help window's pages

    static qzsim_memoryowners Read();

    // Which owner a texture belongs to, by the name it was made under.
    static bool IsRenderTarget(const qztexture& texture);
    static bool IsPainterAtlas(const qztexture& texture);
    static bool IsFontAtlas(const qztexture& texture);
    // What a recorder holds: its snapshots with their state arrays, the recording and the two frame buffers.
    static uint64_t GetRecorderBytes(const qzscenemodel_recording& recorder);
    // The texts of an object and of everything under it, as stored (two bytes a character).
    static uint64_t GetTextBytes(const qzguiobject& object);
};
