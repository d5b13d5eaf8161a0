#pragma once
#include "core/memory/qzfunction.h"
#include "core/memory/qzlist.h"
#include "core/strings/qzstring_u8.h"
#include "renderer/qzrenderer.h"
#include "xgl/shaders/qzxglshader_programref.h"

#include <cstdint>

class qzxglshader;

// The process-wide list of living program records, so that every shader object asking for a program that exists
// shares it: found by shader name under Vulkan, by source name and define list under OpenGL. A record leaves the
// list when its last reference is released (qzxglshader_programref::Release). One mutex guards the list; any
// thread.

// Builds the back end's program object of a record being made and stores it in the record; false when it cannot.
using qzxglshader_programbuilder = qzfunction<bool(qzxglshader_program& record)>;

// The shared record of this shader name (Vulkan), or an empty reference.
qzxglshader_programref qzxglshader_FindProgram(const qzstring_u8& shaderName);
// The shared record of this source name and define list, equal texts in the same order (OpenGL).
qzxglshader_programref qzxglshader_FindProgram(const qzstring_u8& sourceName, const qzlist<qzstring_u8>& defines);
// Appends the reference's record; an empty reference is ignored.
void qzxglshader_AddProgram(const qzxglshader_programref& program);
uint32_t qzxglshader_GetProgramCount();
// Logs the list under "qzxglshader", each record with its use count (the dump's own reference included).
void qzxglshader_DumpPrograms();

// A back end's program creation: describes the shader, shares a listed record or makes one whose back-end program
// the builder makes, and lists it when that succeeds (id = list count + 1 then; when another thread listed the
// same key meanwhile, program shares that record instead). Under OpenGL the global defines
// (qzxglshader_definelist) are appended to defines first. False when the builder fails; program may then hold the
// unlisted record, which the caller releases.
bool qzxglshader_CreateProgram(qzrenderer::kind rendererKind, const qzstring_u8& name, qzlist<qzstring_u8>& defines,
                               qzxglshader_programref& program, qzxglshader& shader,
                               const qzxglshader_programbuilder& builder);

// Takes the record out of the list when the caller's reference is its last one, then drops that reference,
// destroying the record with it; the list mutex is held throughout, so no find can share a dying record.
// qzxglshader_programref::Release calls it.
void qzxglshader_ReleaseProgramRecord(qzxglshader_program* record);
