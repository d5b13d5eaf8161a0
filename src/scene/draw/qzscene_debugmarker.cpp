/*
 * Builds short marker texts in a fixed buffer by chained appends and passes marker begins and ends
 * to the current renderer, doing nothing when there is none.
 */
#include "scene/draw/qzscene_debugmarker.h"

#include "renderer/qzrenderer.h"

#include <cstring>

bool qzscene_debugmarker::IsOutputOn()
{
    const qzrenderer* renderer = qzrenderer::GetCurrent();
    return renderer != nullptr && renderer->gl_DebugOutputIsEnabled();
}

void qzscene_debugmarker::Begin(const char* text)
{
    if (qzrenderer* renderer = qzrenderer::GetCurrent())
    {
        renderer->gl_DebugMarkerBegin(text);
    }
}

void qzscene_debugmarker::End(const char* text)
{
    if (qzrenderer* renderer = qzrenderer::GetCurrent())
    {
        renderer->gl_DebugMarkerEnd(text);
    }
}

qzscene_debugmarker& qzscene_debugmarker::Append(const char* text, uint64_t length)
{
    // Text past kMaxLength is dropped silently. Non-ASCII bytes each become '?', so a two-byte
    // UTF-8 character gives two.
    for (uint64_t i = 0; i < length && m_Length < kMaxLength; ++i)
    {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        m_Text[m_Length++] = c < 128 ? char(c) : '?';
    }
    m_Text[m_Length] = '\0';
    return *this;
}

qzscene_debugmarker& qzscene_debugmarker::Append(const char* text)
{
    return text != nullptr ? Append(text, std::strlen(text)) : *this;
}

qzscene_debugmarker& qzscene_debugmarker::AppendNumber(uint64_t value)
{
    // The largest 64-bit value has 20 digits. They come out lowest first, so 120 is stored as
    // "021" and reversed below.
    char digits[20];
    uint64_t count = 0;
    do
    {
        digits[count++] = char('0' + value % 10);
        value /= 10;
    } while (value != 0);
    char text[20];
    for (uint64_t i = 0; i < count; ++i)
    {
        text[i] = digits[count - 1 - i];
    }
    return Append(text, count);
}
