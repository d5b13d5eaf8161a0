/*
 * Registers the compressed-file record with the type system at program start. Initialising s_Type
 * calls the specialised Get, whose first call builds the one type object; its constructor hands id
 * and name to qztype and then adds the five members through DeclareMembers.
 */
#include "file/qzfile_compressed.h"

#include "core/memory/qzmemory.h"
#include "core/types/qzmember_declare.h"
#include "file/qz2file.h"

namespace
{
// The id is written down in two classes; changing one alone stops the build here.
static_assert(qzfile_compressed::kTypeId == qz2file::kCompressedTypeId);

class qzfile_compressed_type final : public qztype
{
public:
    qzfile_compressed_type()
        : qztype(qzfile_compressed::kTypeId, qzfile_compressed::kTypeName)
    {
        qzfile_compressed::DeclareMembers(*this);
    }

    // Counted blocks are zero-filled before the record's own initialisers run.
    void* CreateInstance() const override { return qzmemory_Create<qzfile_compressed>(); }
};

// Built before main, like every registered class.
[[maybe_unused]] const qztype& s_Type = qztype::Get<qzfile_compressed>();
} // namespace

template <> qztype& qztype::Get<qzfile_compressed>()
{
    // Built on first use, so another static initialiser may ask for the type before s_Type is
    // reached.
    static qzfile_compressed_type type;
    return type;
}

void qzfile_compressed::DeclareMembers(qztype& type)
{
    using C = qzfile_compressed;
    type.AddMember(qzmember_Declare("SizeUncompressed", &C::m_SizeUncompressed));
    type.AddMember(qzmember_Declare("SizeCompressed", &C::m_SizeCompressed));
    type.AddMember(qzmember_Declare("ChecksumUncompressed", &C::m_ChecksumUncompressed));
    type.AddMember(qzmember_Declare("ChecksumCompressed", &C::m_ChecksumCompressed));
    type.AddMember(qzmember_Declare("Compressed", &C::m_Compressed));
}
