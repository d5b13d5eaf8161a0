/*
 * Counts the references to a program record. Copying and Share raise the atomic count, moving
 * hands a reference on without touching it, and Release gives it up through the program list.
 * MakeShared adds nothing, since a new record starts with a count of 1.
 */
#include "xgl/shaders/qzxglshader_programref.h"

#include "renderer/qzrenderer_resource.h"
#include "xgl/shaders/qzxglshader_programlist.h"

#include <utility>

qzxglshader_programref::qzxglshader_programref(const qzxglshader_programref& other)
    : m_Id(other.m_Id)
    , m_Record(other.m_Record)
{
    if (m_Record != nullptr)
    {
        // The other reference keeps the record alive until this increment is done.
        m_Record->shared.fetch_add(1);
    }
}

qzxglshader_programref::qzxglshader_programref(qzxglshader_programref&& other) noexcept
    : m_Id(std::exchange(other.m_Id, -1))
    , m_Record(std::exchange(other.m_Record, nullptr))
{
}

qzxglshader_programref& qzxglshader_programref::operator=(const qzxglshader_programref& other)
{
    if (this != &other)
    {
        qzxglshader_programref copy(other);
        *this = std::move(copy);
    }
    return *this;
}

qzxglshader_programref& qzxglshader_programref::operator=(qzxglshader_programref&& other) noexcept
{
    if (this != &other)
    {
        // The old record must be given up before the members are overwritten, or its count would
        // never fall.
        Release();
        m_Id = std::exchange(other.m_Id, -1);
        m_Record = std::exchange(other.m_Record, nullptr);
    }
    return *this;
}

qzxglshader_programref qzxglshader_programref::MakeShared(int32_t id, const qzstring_u8& sourceName,
                                                          qzxglshader_description& description,
                                                          std::unique_ptr<qzrenderer_resource> backendProgram)
{
    qzxglshader_programref reference;
    reference.m_Record = new qzxglshader_program;
    reference.m_Record->id = id;
    reference.m_Record->source_name = sourceName;
    reference.m_Record->description.MoveFrom(description);
    reference.m_Record->backend_program = std::move(backendProgram);
    reference.m_Id = id;
    return reference;
}

qzxglshader_programref qzxglshader_programref::Share(qzxglshader_program* record)
{
    qzxglshader_programref reference;
    // The caller must keep the record alive up to here, by holding the list mutex or a reference.
    record->shared.fetch_add(1);
    reference.m_Record = record;
    // The id is a snapshot; a later change to the record's id does not reach this reference.
    reference.m_Id = record->id;
    return reference;
}

void qzxglshader_programref::Release()
{
    if (m_Record != nullptr)
    {
        // The member is cleared before the call, which may delete the record.
        qzxglshader_ReleaseProgramRecord(std::exchange(m_Record, nullptr));
    }
    m_Id = -1;
}
