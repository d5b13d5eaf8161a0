/*
 * Keeps one process-wide folder string behind a mutex; Get returns a copy made while the lock is
 * held, so a later Set cannot change it.
 */
#include "xgl/shaders/qzxglshader_folder.h"

#include <mutex>

namespace
{
struct shader_folder
{
    std::mutex mutex;
    qzstring_u8 folder = "shader/";
};

shader_folder& GetFolder()
{
    static shader_folder instance;
    return instance;
}
} // namespace

void qzxglshader_folder::Set(const qzstring_u8& folder)
{
    shader_folder& f = GetFolder();
    std::lock_guard lock(f.mutex);
    f.folder = folder;
}

qzstring_u8 qzxglshader_folder::Get()
{
    shader_folder& f = GetFolder();
    std::lock_guard lock(f.mutex);
    return f.folder;
}
