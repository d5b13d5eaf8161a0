/*
 * Maps the record's three keys to its fields and fills them through the typed property loader,
 * after checking that the file exists.
 */
#include "system/qzsoundeffect_data.h"

#include "core/sys/qzsysdebug.h"
#include "core/sys/qzsysfile.h"
#include "core/types/qzmember_declare.h"
#include "file/qz2file.h"

void qzsoundeffect_data::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("format", &qzsoundeffect_data::format));
    type.AddMember(qzmember_Declare("frequency", &qzsoundeffect_data::frequency));
    type.AddMember(qzmember_Declare("data", &qzsoundeffect_data::data));
}

QZ_REGISTER_TYPE(qzsoundeffect_data);

bool qzsoundeffect_data::LoadFile(const qzstring_path& path, qzsoundeffect_data& record)
{
    // Only a negative size counts as not found; an empty file has size 0 and goes on to the
    // loader, whose answer is returned.
    if (qzsysfile_GetFileSize(path) < 0)
    {
        qzsysdebug::Debug(true, "qzsyssound", "(sound file '%s' not found)\n", path);
        return false;
    }
    qz2file loader;
    return loader.LoadFile(path, qztyped_pointer{&qztype::Get<qzsoundeffect_data>(), &record});
}
