/*
 * Gives tests a renderer without a device whose gl_ProgramCreate runs the shared program creation
 * with a builder of its own. The builder makes an empty resource as the program, or fails on
 * request, and counts its runs in builds, so a test can see how often a program was really built.
 */
#pragma once
#include "renderer/qzrenderer_resource.h"
#include "support/qztest_nullrenderer.h"
#include "xgl/shaders/qzxglshader.h"
#include "xgl/shaders/qzxglshader_programlist.h"

#include <atomic>
#include <memory>

// A renderer whose program creation runs the shared create-program steps with a builder that makes a placeholder
// program, or fails for sources named "broken".
class qzxglshader_cacherenderer : public qztest_nullrenderer
{
public:
    explicit qzxglshader_cacherenderer(kind rendererKind)
        : qztest_nullrenderer(rendererKind)
    {
    }

    bool gl_ProgramCreate(const qzstring_u8& name, const qzlist<qzstring_u8>& defines, qzxglshader_programref& program,
                          qzxglshader& shader, bool) override
    {
        // The caller's list is const, so a copy is handed on.
        qzlist<qzstring_u8> keyDefines = defines;
        return qzxglshader_CreateProgram(GetKind(), name, keyDefines, program, shader,
                                         [this, name](qzxglshader_program& record)
                                         {
                                             // Counted before the name is looked at, so failed
                                             // builds are included.
                                             builds.fetch_add(1);
                                             if (name == qzstring_u8("broken"))
                                             {
                                                 return false;
                                             }
                                             record.backend_program = std::make_unique<qzrenderer_resource>();
                                             return true;
                                         });
    }

    // Atomic, so that builders running on several threads do not lose counts.
    std::atomic<int> builds = 0;
};
