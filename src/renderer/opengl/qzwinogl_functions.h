#pragma once
#include <GL/glcorearb.h>
// The few vendor entry points the core header leaves out (two-sided stencil, string markers).
#include <GL/glext.h>

#include <cstdint>

// The process-wide table of OpenGL entry points: one pointer per slot of qzwinogl_functionlist.h, null until
// the context code loads it. Every OpenGL call of the back end goes through qzgl(), so a test can install a
// table of recording functions in place of the driver's. Written by the context code on the render thread
// before the renderer is reported ready, read afterwards; Install only while no GL work runs.
struct qzwinogl_functions
{
#define QZ_GL_BASE(type, name) type name = nullptr;
#define QZ_GL_ENTRY(type, name) type name = nullptr;
#define QZ_GL_FALLBACK(name, fallback)
#include "renderer/opengl/qzwinogl_functionlist.h"
#undef QZ_GL_BASE
#undef QZ_GL_ENTRY
#undef QZ_GL_FALLBACK

    // The driver's table, filled by the context code.
    static qzwinogl_functions& GetLoaded();
    // Makes table the one qzgl() returns; null puts the driver's table back. The table must outlive its use.
    static void Install(qzwinogl_functions* table);

    static qzwinogl_functions* GetInstalled()
    {
        return s_Active;
    }

    // Empties every slot.
    void Clear()
    {
        *this = qzwinogl_functions();
    }

    // Looks name up with the platform's address query and stores it in the slot that name belongs to: its own
    // slot, or the core slot it is a fallback of. False when name is in no slot or the query gives null. A
    // pointer is no proof that the driver has the function (GLX answers every name); callers decide presence
    // by version and extension list first.
    bool Load(const char* name);
    // The pointer in the slot of name (a core or fallback name); null for a name in no slot.
    void* GetSlot(const char* name) const;

    static uint32_t GetBaseNameCount();   // functions every context has, not looked up by name on Windows
    static uint32_t GetLookupNameCount(); // core, vendor and fallback names that are looked up
    static uint32_t GetSlotCount();       // pointers: base and core slots
    // The i-th looked-up name, in list order; null past the end.
    static const char* GetLookupName(uint32_t index);

private:
    static inline qzwinogl_functions* s_Active = nullptr;
};

// The table in use: the driver's, or a test's.
inline const qzwinogl_functions& qzgl()
{
    qzwinogl_functions* active = qzwinogl_functions::GetInstalled();
    return active != nullptr ? *active : qzwinogl_functions::GetLoaded();
}
