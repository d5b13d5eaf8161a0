#include "xgl/shaders/qzxglshader_programlist.h"

#include "core/sys/qzsysdebug.h"
#include "xgl/shaders/qzxglshader.h"
#include "xgl/shaders/qzxglshader_definelist.h"
#include "xgl/shaders/qzxglshader_description.h"

#include <cstring>
#include <mutex>

namespace
{
struct programlist
{
    std::mutex mutex;
    qzlist<qzxglshader_program*, 5> records; // in order of insertion; each leaves before it dies
};

// Never destroyed: shader objects held in statics may release their programs after the list's statics would be.
programlist& List()
{
    static programlist* list = new programlist;
    return *list;
}

bool SameText(const qzstring_u8& a, const qzstring_u8& b)
{
    return a.GetLength() == b.GetLength() &&
           (a.GetLength() == 0 || std::memcmp(a.GetData(), b.GetData(), a.GetLength()) == 0);
}

bool SameDefines(const qzlist<qzstring_u8>& a, const qzlist<qzstring_u8>& b)
{
    if (a.count != b.count)
    {
        return false;
    }
    for (uint64_t i = 0; i < a.count; ++i)
    {
        if (!SameText(a[i], b[i]))
        {
            return false;
        }
    }
    return true;
}

// Describes the shader into description, lays it out when it declares uniforms and hands it to the shader.
void Describe(qzxglshader& shader, qzxglshader_description& description)
{
    shader.DescribeInterface(description);
    if (description.uniforms.count > 0)
    {
        description.ComputeLayout();
    }
    shader.SetDescription(description);
}
} // namespace

qzxglshader_programref qzxglshader_FindProgram(const qzstring_u8& shaderName)
{
    programlist& list = List();
    const std::lock_guard<std::mutex> lock(list.mutex);
    // Under the list mutex no listed record can be dying: its last reference takes the same mutex to unlist it.
    for (qzxglshader_program* record : list.records)
    {
        if (SameText(record->source_name, shaderName))
        {
            return qzxglshader_programref::Share(record);
        }
    }
    return qzxglshader_programref();
}

qzxglshader_programref qzxglshader_FindProgram(const qzstring_u8& sourceName, const qzlist<qzstring_u8>& defines)
{
    programlist& list = List();
    const std::lock_guard<std::mutex> lock(list.mutex);
    for (qzxglshader_program* record : list.records)
    {
        if (SameText(record->source_name, sourceName) && SameDefines(record->defines, defines))
        {
            return qzxglshader_programref::Share(record);
        }
    }
    return qzxglshader_programref();
}

void qzxglshader_AddProgram(const qzxglshader_programref& program)
{
    if (program.GetRecord() == nullptr)
    {
        return;
    }
    programlist& list = List();
    const std::lock_guard<std::mutex> lock(list.mutex);
    list.records.PushBack(program.GetRecord());
}

uint32_t qzxglshader_GetProgramCount()
{
    programlist& list = List();
    const std::lock_guard<std::mutex> lock(list.mutex);
    return uint32_t(list.records.count);
}

void qzxglshader_DumpPrograms()
{
    programlist& list = List();
    const std::lock_guard<std::mutex> lock(list.mutex);
    qzsysdebug::Debug(false, "qzxglshader", "shader list begin (%u)\n", uint32_t(list.records.count));
    for (uint64_t i = 0; i < list.records.count; ++i)
    {
        const qzxglshader_program* record = list.records[i];
        // The dump's own reference counts, as if it had locked the entry for printing.
        qzsysdebug::Debug(false, "qzxglshader", "  shader %3u:  refcount=%3u  name='%s'\n", uint32_t(i),
                          record->shared.load() + 1, record->source_name);
    }
    qzsysdebug::Debug(false, "qzxglshader", "shader list end\n\n");
}

bool qzxglshader_CreateProgram(qzrenderer::kind rendererKind, const qzstring_u8& name, qzlist<qzstring_u8>& defines,
                               qzxglshader_programref& program, qzxglshader& shader,
                               const qzxglshader_programbuilder& builder)
{
    qzxglshader_description description;
    if (rendererKind == qzrenderer::kind::vulkan)
    {
        qzxglshader_programref found = qzxglshader_FindProgram(name);
        if (found.GetRecord() != nullptr)
        {
            program = std::move(found);
            shader.SetDescription(program.GetRecord()->description);
            return true;
        }
        Describe(shader, description);
    }
    else
    {
        for (const qzstring_u8& define : qzxglshader_definelist::GetCopy())
        {
            defines.PushBack(define);
        }
        Describe(shader, description);
        qzxglshader_programref found = qzxglshader_FindProgram(name, defines);
        if (found.GetRecord() != nullptr)
        {
            program = std::move(found);
            return true;
        }
    }
    program =
        qzxglshader_programref::MakeShared(int32_t(qzxglshader_GetProgramCount() + 1), name, description, nullptr);
    if (rendererKind != qzrenderer::kind::vulkan)
    {
        program.GetRecord()->defines = defines;
    }
    if (builder.IsEmpty() || !builder(*program.GetRecord()))
    {
        return false;
    }
    // Another thread may have listed the same program while this one was built: the id is taken and the record
    // listed in one hold of the mutex, after a second look, so that no two programs share an id or a key.
    qzxglshader_programref listed;
    {
        programlist& list = List();
        const std::lock_guard<std::mutex> lock(list.mutex);
        for (qzxglshader_program* record : list.records)
        {
            if (SameText(record->source_name, name) &&
                (rendererKind == qzrenderer::kind::vulkan || SameDefines(record->defines, defines)))
            {
                listed = qzxglshader_programref::Share(record);
                break;
            }
        }
        if (listed.GetRecord() == nullptr)
        {
            program.GetRecord()->id = int32_t(list.records.count + 1);
            list.records.PushBack(program.GetRecord());
            listed = qzxglshader_programref::Share(program.GetRecord());
        }
    }
    // Outside the mutex: dropping a reference may unlist a record, which takes it.
    program = std::move(listed);
    if (rendererKind == qzrenderer::kind::vulkan)
    {
        shader.SetDescription(program.GetRecord()->description);
    }
    return true;
}

void qzxglshader_ReleaseProgramRecord(qzxglshader_program* record)
{
    programlist& list = List();
    const std::lock_guard<std::mutex> lock(list.mutex);
    if (record->shared.load() == 1)
    {
        for (uint64_t i = 0; i < list.records.count; ++i)
        {
            if (list.records[i] == record)
            {
                list.records.RemoveAt(i);
                break;
            }
        }
    }
    if (record->shared.fetch_sub(1) == 1)
    {
        // The back-end program goes first: it may still read the description or the name.
        record->backend_program.reset();
        delete record;
    }
}
