#pragma once
#include "core/memory/qzlist.h"
#include "core/strings/qzstring_u8.h"
#include "renderer/qzrenderer_resource.h"
#include "xgl/shaders/qzxglshader_description.h"

#include <atomic>
#include <cstdint>
#include <memory>

// One compiled program, shared by every shader object that uses it: its id, the source name (and under OpenGL
// the define list) it was built from, its laid-out description and the back end's program object, destroyed with it.
struct qzxglshader_program
{
    int32_t id = -1;
    qzstring_u8 source_name;
    qzlist<qzstring_u8> defines; // OpenGL: the shader's defines, then the global ones
    qzxglshader_description description;
    std::unique_ptr<qzrenderer_resource> backend_program;
    std::atomic<uint32_t> shared = 1; // references holding the record
};

// A shared reference to a compiled program, held by every shader object: {id (-1 when empty), record}. Copies add
// a reference; the last Release takes the record out of the program list and destroys it. Counting is atomic; one
// reference object belongs to one thread at a time.
class qzxglshader_programref
{
public:
    qzxglshader_programref() = default;
    qzxglshader_programref(const qzxglshader_programref& other);
    qzxglshader_programref(qzxglshader_programref&& other) noexcept;
    qzxglshader_programref& operator=(const qzxglshader_programref& other);
    qzxglshader_programref& operator=(qzxglshader_programref&& other) noexcept;

    ~qzxglshader_programref() { Release(); }

    // A new record of the id, source name, description (moved out of the argument) and back-end program, held
    // by the returned reference alone.
    static qzxglshader_programref MakeShared(int32_t id, const qzstring_u8& sourceName,
                                             qzxglshader_description& description,
                                             std::unique_ptr<qzrenderer_resource> backendProgram);
    // One more reference to a living record (its count raised here).
    static qzxglshader_programref Share(qzxglshader_program* record);
    // Drops the record (unlisting and destroying it when this was its last reference); the id becomes -1 in every
    // case.
    void Release();

    int32_t GetId() const { return m_Id; }

    qzxglshader_program* GetRecord() const { return m_Record; }

    uint32_t GetUseCount() const { return m_Record != nullptr ? m_Record->shared.load() : 0; }

private:
    int32_t m_Id = -1;
    qzxglshader_program* m_Record = nullptr;
};
