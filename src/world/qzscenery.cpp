/*
 * Holds the parts of the scenery record that need neither file nor scene: its construction and
 * release, the choice of a display name and the mapping of an object's kind to a geometry group.
 * The constructor stores just its two texts, and the destructor leaves the release to Unload.
 */
#include "world/qzscenery.h"

#include "world/qzscenery_extension.h"
#include "xgl/geometry/qzxglgeometry.h"

namespace
{
// "A" to "Z" only, as scenery files are plain ASCII.
bool EqualsLowered(const qzstring& text, const qzstring& lower)
{
    // With equal lengths one index is valid in both texts. Only text is lowered, so lower must
    // hold no capitals.
    if (text.GetLength() != lower.GetLength())
    {
        return false;
    }
    for (uint64_t i = 0; i < text.GetLength(); ++i)
    {
        char16_t unit = text[i];
        if (unit >= u'A' && unit <= u'Z')
        {
            unit = char16_t(unit - u'A' + u'a');
        }
        if (unit != lower[i])
        {
            return false;
        }
    }
    return true;
}
} // namespace

void qzscenery::ReleaseGroup(qzxglscene& group)
{
    group.Destroy();
}

qzscenery::qzscenery(const qzstring& name, const qzstring& folder)
    : m_Name(name)
    , m_Folder(folder)
{
}

qzscenery::~qzscenery()
{
    Unload();
}

qzstring qzscenery::GetDisplayName(const scenery_info& info, const qzstring& language)
{
    const qzstring english("en");
    const description* fallback = nullptr;
    for (const description& entry : info.descriptions_ml)
    {
        // The first exact match wins at once, so for "en" the first English entry is taken, while
        // the fallback for other languages is the last one.
        if (entry.language == language)
        {
            return entry.name;
        }
        if (entry.language == english)
        {
            fallback = &entry;
        }
    }
    return fallback != nullptr ? fallback->name : qzstring();
}

qzscenery::group qzscenery::GetGroupOfKind(const qzstring& kind)
{
    struct named_group
    {
        const char* name;
        group which;
    };

    const named_group groups[] = {{"virtual", group::virtual_objects},
                                  {"static3d", group::static3d},
                                  {"decal", group::decal},
                                  {"water", group::water}};
    for (const named_group& entry : groups)
    {
        if (EqualsLowered(kind, qzstring::ConstructFromChars(~0ull, entry.name)))
        {
            return entry.which;
        }
    }
    return group::general;
}
