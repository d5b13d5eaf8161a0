#include "file/qzpropertyhandler_section.h"

#include "core/qzstring.h"
#include "core/qzstring_u8.h"
#include "core/qzsysdebug.h"
#include "core/qztype.h"

qzpropertyhandler_section::qzpropertyhandler_section(qzpropertyparser& parser, qzpropertyhandler_owner& owner,
                                                     int32_t count)
    : qzpropertyhandler(parser)
    , m_Owner(owner)
    , m_Count(count)
{
}

bool qzpropertyhandler_section::EndBlock()
{
    if (m_Count == 0)
    {
        return true;
    }
    --m_Count;
    return false;
}

qztyped_pointer qzpropertyhandler_section::CreateNamed(const qztype* root, const qzpropertyfield& value)
{
    const qzstring_u8 className = qzstring_u8::ConstructFromString(value.ToString());
    qztyped_pointer created;
    if (root != nullptr)
    {
        created = root->CreateByName(className);
    }
    if (created.object == nullptr)
    {
        qzsysdebug::Debug(false, "qzmodelmanager", "\nWARNING: cannot create %s\n", className);
        return qztyped_pointer{};
    }
    return created;
}
