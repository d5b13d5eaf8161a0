/*
 * Default chunk behaviour: text and payload are ignored and ReadBinary succeeds, while
 * ReleaseValue frees only blocks flagged as owned.
 */
#include "file/qzfile_chunk.h"

#include "core/memory/qzmemory.h"

qzfile_chunk::~qzfile_chunk()
{
    ReleaseValue();
}

void qzfile_chunk::ReadText(const qzstring&)
{
}

bool qzfile_chunk::ReadBinary(const uint8_t*, uint64_t)
{
    return true;
}

void qzfile_chunk::ReleaseValue()
{
    if (m_OwnsValue != 0)
    {
        qzmemory_Free(m_Value);
        m_Value = nullptr;
        m_OwnsValue = 0;
    }
}
