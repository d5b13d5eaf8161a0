/*
 * Keeps an array of 32-bit or 16-bit floats in a GL buffer that shaders read through a buffer
 * texture. The constructor creates the texture, allocates the buffer and attaches it; later
 * updates check their range and pass through one write routine. Float input for a 16-bit type is
 * first converted into a staging list. The state cache remembers the buffer bound to the texture
 * buffer target, which the constructor, the destructor and the write routine keep current.
 */
#include "renderer/opengl/qzrenderer_opengl_texturebuffer.h"

#include "renderer/opengl/qzrenderer_opengl.h"
#include "renderer/opengl/qzrenderer_opengl_statecache.h"
#include "renderer/opengl/qzwinogl_functions.h"
#include "xgl/textures/qztexture.h"
#include "xgl/textures/qztexturecache.h"

#include <cstring>

namespace
{
constexpr int32_t kTypeBuffer = 26;
constexpr int32_t kTextureBufferTarget = 5;

// Types 3 to 5 have 16-bit components, types 0 to 2 have 32-bit ones; both tables below follow
// this order.
bool IsHalf(int32_t elementType)
{
    return elementType >= 3 && elementType <= 5;
}
} // namespace

// Within each group of three the element has one, two or four components, so type 2 takes 4 * 4 =
// 16 bytes and type 5 takes 4 * 2 = 8.
uint32_t qzrenderer_opengl_texturebuffer::GetElementBytes(int32_t elementType)
{
    constexpr uint32_t kBytes[6] = {4, 8, 16, 2, 4, 8};
    return elementType >= 0 && elementType < 6 ? kBytes[elementType] : 0;
}

uint32_t qzrenderer_opengl_texturebuffer::GetInternalFormat(int32_t elementType)
{
    constexpr GLenum kFormats[6] = {GL_R32F, GL_RG32F, GL_RGBA32F, GL_R16F, GL_RG16F, GL_RGBA16F};
    return elementType >= 0 && elementType < 6 ? kFormats[elementType] : GL_RGBA32F;
}

// Converts by moving bits, cutting off surplus mantissa bits instead of rounding. The value is
// copied into an integer with memcpy because reading a float through an integer pointer is
// undefined.
uint16_t qzrenderer_opengl_texturebuffer::ToHalf(float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    const uint16_t sign = uint16_t((bits >> 16) & 0x8000u);
    const uint32_t exponent = (bits >> 23) & 0xFFu;
    const uint32_t mantissa = bits & 0x7FFFFFu;
    if (exponent == 0xFFu && mantissa != 0)
    {
        // Any NaN becomes one quiet NaN pattern with its sign kept; the payload is lost.
        return uint16_t(sign | 0x7E00u);
    }
    // 65520 and above (infinity included) are past the largest half.
    if ((bits & 0x7FFFFFFFu) >= 0x477FF000u)
    {
        return uint16_t(sign | 0x7C00u);
    }
    // Below 2^-14, the smallest normal half, the result is a zero with the sign kept; subnormal
    // halves are not produced.
    if (exponent < 113)
    {
        return sign;
    }
    // Rebiases the exponent from 127 to 15 and keeps the top 10 mantissa bits: -2.5 has exponent
    // 128 and mantissa 0x200000, giving 0x8000 | 16 << 10 | 0x100 = 0xC100. Values from 65504 to
    // just under 65520 all give 0x7BFF.
    return uint16_t(sign | ((exponent - 112) << 10) | (mantissa >> 13));
}

qzrenderer_opengl_texturebuffer::qzrenderer_opengl_texturebuffer(uint32_t count, int32_t elementType, bool storage)
    : m_Count(count)
    , m_Type(elementType)
    , m_Bytes(count * GetElementBytes(elementType))
{
    m_Texture = qztexturecache::CreateTexture("texture_buffer_2d", kTypeBuffer, kTextureBufferTarget,
                                              int32_t(m_Bytes / 4), 1, 1, nullptr, true, 0, 0, 0, 0.0f, true, true);
    qzgl().glGenBuffers(1, &m_Buffer);
    qzgl().glBindBuffer(GL_TEXTURE_BUFFER, m_Buffer);
    const qzrenderer_opengl* renderer = qzrenderer_opengl::GetCurrentOpenGL();
    if (storage && renderer != nullptr && renderer->GetCapabilities().buffer_storage)
    {
        // Storage made this way has a fixed size, and the dynamic bit is what permits the later
        // glBufferSubData writes.
        qzgl().glBufferStorage(GL_TEXTURE_BUFFER, m_Bytes, nullptr, GL_DYNAMIC_STORAGE_BIT);
    }
    else
    {
        qzgl().glBufferData(GL_TEXTURE_BUFFER, m_Bytes, nullptr, GL_DYNAMIC_DRAW);
    }
    if (IsHalf(elementType))
    {
        m_Staging.Reserve(count);
    }
    // Attaches the buffer to the texture currently bound to this target on the active unit, so no
    // other texture may be bound there between creating the texture and this call.
    qzgl().glTexBuffer(GL_TEXTURE_BUFFER, GetInternalFormat(elementType), m_Buffer);
    if (qzrenderer_opengl_statecache* cache = qzrenderer_opengl_statecache::Get())
    {
        cache->texture_buffer = m_Buffer;
    }
}

qzrenderer_opengl_texturebuffer::~qzrenderer_opengl_texturebuffer()
{
    if (m_Buffer != 0 && qzgl().glDeleteBuffers != nullptr)
    {
        qzgl().glDeleteBuffers(1, &m_Buffer);
    }
    if (qzrenderer_opengl_statecache* cache = qzrenderer_opengl_statecache::Get())
    {
        // GL drops the binding of a deleted buffer and may reuse its name, so the record must not
        // keep it.
        if (cache->texture_buffer == m_Buffer)
        {
            cache->texture_buffer = 0;
        }
    }
}

void qzrenderer_opengl_texturebuffer::Update(uint32_t first, uint32_t count, const float* values)
{
    if (values == nullptr || count == 0)
    {
        return;
    }
    // Here first and count are in components, not elements as in the constructor: with four
    // components per element, element 3 starts at 12.
    const uint64_t elementWidth = IsHalf(m_Type) ? 2u : 4u;
    // A range past the buffer is refused rather than handed to the driver.
    if ((uint64_t(first) + count) * elementWidth > m_Bytes)
    {
        return;
    }
    if (!IsHalf(m_Type))
    {
        Write(uint64_t(first) * 4u, uint64_t(count) * 4u, values);
        return;
    }
    m_Staging.Clear();
    m_Staging.Resize(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        m_Staging[i] = ToHalf(values[i]);
    }
    Write(uint64_t(first) * 2u, uint64_t(count) * 2u, m_Staging.begin());
}

// Copies 16-bit values unchanged, with no conversion, and refuses a range past the end like
// Update.
void qzrenderer_opengl_texturebuffer::Update16(uint32_t first, uint32_t count, const uint16_t* values)
{
    if (values == nullptr || count == 0 || (uint64_t(first) + count) * 2u > m_Bytes)
    {
        return;
    }
    Write(uint64_t(first) * 2u, uint64_t(count) * 2u, values);
}

void qzrenderer_opengl_texturebuffer::Write(uint64_t offset, uint64_t size, const void* data)
{
    const qzrenderer_opengl* renderer = qzrenderer_opengl::GetCurrentOpenGL();
    // The named call leaves the texture buffer binding alone, so the cache needs no update on this
    // path.
    if (renderer != nullptr && renderer->GetCapabilities().direct_state_access &&
        qzgl().glNamedBufferSubData != nullptr)
    {
        qzgl().glNamedBufferSubData(m_Buffer, GLintptr(offset), GLsizeiptr(size), data);
        return;
    }
    qzrenderer_opengl_statecache* cache = qzrenderer_opengl_statecache::Get();
    if (cache == nullptr || cache->texture_buffer != m_Buffer)
    {
        qzgl().glBindBuffer(GL_TEXTURE_BUFFER, m_Buffer);
        if (cache != nullptr)
        {
            cache->texture_buffer = m_Buffer;
        }
    }
    qzgl().glBufferSubData(GL_TEXTURE_BUFFER, GLintptr(offset), GLsizeiptr(size), data);
}
