/*
 * Saves a scene through its registered type, either as binary data collected in memory and then
 * written in one call, or as text by qz2file.
 */
#include "meshtool/qzmeshtool_writescene.h"

#include "core/memory/qzlist.h"
#include "core/strings/qzstring_path.h"
#include "core/sys/qzsysfile.h"
#include "core/types/qztyped_pointer.h"
#include "file/qz2file.h"
#include "xgl/geometry/qzxglscene.h"

bool qzmeshtool_WriteScene(qzxglscene& scene, const std::string& path, bool binary, std::string& error)
{
    const qzstring_path file = qzstring_path::ConstructFromChars(path.size(), path.c_str());
    const qztyped_pointer target{&qztype::Get<qzxglscene>(), &scene};
    bool written = false;
    if (binary)
    {
        qzlist<uint8_t> bytes;
        qz2file::WriteBinary(bytes, target);
        written = qzsysfile_WriteFile(file, bytes);
    }
    else
    {
        const qz2file saver{};
        written = saver.SaveFile(file, target);
    }
    // Both branches yield only success or failure, so the message names the path but no cause.
    if (!written)
    {
        error = "'" + path + "' could not be written";
    }
    return written;
}
