/*
 * Creates generic chunks and stamps new ones with their type id and header defaults; a failed
 * nothrow allocation passes through as null.
 */
#include "file/qzfile_chunktype.h"

qzfile_chunk* qzfile_chunktype::Create() const
{
    return Prepare(new (std::nothrow) qzfile_chunk());
}

qzfile_chunk* qzfile_chunktype::Prepare(qzfile_chunk* chunk) const
{
    if (chunk != nullptr)
    {
        chunk->m_NameId = qzfile_chunk::kDefaultNameId;
        chunk->m_TypeId = m_TypeId;
        chunk->m_TotalSize = 32;
        chunk->m_FirstChildOffset = 32;
        chunk->m_FileOffset = 0;
    }
    return chunk;
}
