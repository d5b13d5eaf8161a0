#pragma once
#include "core/memory/qzlist.h"
#include "renderer/qzrenderer_records.h"

#include <cstdint>

class qzrenderer_state;
class qztexture;
class qztexture_ref;
class qzxglshader;
struct qzmatrix4d;

// One recorded command: its kind and where its payload starts in the data buffer.
struct qzpaint_command
{
    static constexpr uint8_t kViewport = 0;   // 32 bytes: qzrenderer_rect, then 12 unwritten
    static constexpr uint8_t kProjection = 1; // 128 bytes: 4 x 4 float64, column-major
    static constexpr uint8_t kDraw = 3;       // 64 bytes: qzpaint_drawcommand

    uint8_t kind = 0;
    uint32_t offset = 0; // bytes into the data buffer
};

// The payload of a draw: one batch of the painter's buffers, which are referenced, not copied, and so stay
// untouched until the list has played.
struct qzpaint_drawcommand
{
    qzxglshader* shader = nullptr;
    qztexture* texture = nullptr; // the batch texture; null draws without one
    const qztexture_ref* atlas = nullptr;
    const qztexture_ref* gradient = nullptr;
    uint32_t vertex_count = 0;
    uint32_t first_vertex = 0;
    const qzlist<qzrenderer_vertex5>* vertices = nullptr;
    uint32_t index_count = 0;
    uint32_t first_index = 0;
    const qzlist<uint16_t>* indices = nullptr;
};

static_assert(sizeof(qzpaint_drawcommand) == 64);

// A region of a texture's top level to overwrite before the frame's draws; owns its pixels.
struct qzpaint_upload
{
    const qztexture_ref* target = nullptr;
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    qzlist<uint8_t> pixels;
};

// What a painter's frame asks of the renderer, recorded while drawing and played in one go on a command context:
// viewports, projections and batch draws in call order, textures still to be created and region uploads.
// Owned by its painter; the painter's thread only.
class qzpaint_commandlist
{
public:
    qzpaint_commandlist();

    // Destroys the list that list holds, if any, and stores a new empty one.
    static void Create(qzpaint_commandlist*& list);

    void RecordViewport(const qzrenderer_rect& viewport);
    void RecordProjection(const qzmatrix4d& projection);
    void RecordDraw(const qzpaint_drawcommand& draw);
    void AddPendingTexture(qztexture* texture);
    // Takes the pixels over (pixels is left empty).
    void QueueUpload(const qztexture_ref* target, int32_t x, int32_t y, int32_t width, int32_t height,
                     qzlist<uint8_t>& pixels);

    // Creates the renderer's queued textures once when a batch needs one, then plays the uploads in order and
    // frees their pixels.
    void UploadTextures(qzrenderer_state* ctx);
    // Plays every command in order and clears the list; true when a batch was drawn.
    bool Execute(qzrenderer_state* ctx);

    uint64_t GetCommandCount() const { return m_Commands.GetCount(); }

    const qzpaint_command& GetCommand(uint64_t index) const { return m_Commands[index]; }

    uint32_t GetDataLength() const { return m_DataLength; }

    uint64_t GetDataCapacity() const { return m_Data.GetCount(); }

    const uint8_t* GetPayload(const qzpaint_command& command) const { return m_Data.data + command.offset; }

    uint64_t GetPendingCount() const { return m_PendingTextures.GetCount(); }

    uint64_t GetUploadCount() const { return m_Uploads.GetCount(); }

private:
    // Copies size bytes of the payload into a slot of slot bytes.
    void Record(uint8_t kind, const void* payload, uint32_t size, uint32_t slot);

    qzlist<qztexture*, 8> m_PendingTextures;
    qzlist<qzpaint_upload, 4> m_Uploads;
    qzlist<qzpaint_command, 8> m_Commands;
    qzlist<uint8_t> m_Data; // payloads back to back; its count is the capacity in use
    uint32_t m_DataLength = 0;
};
