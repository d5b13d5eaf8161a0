#include "world/qzscenery_host.h"

namespace
{
qzscenery_host*& Installed()
{
    static qzscenery_host* host = nullptr;
    return host;
}
} // namespace

qzscenery_host& qzscenery_host::Get()
{
    static qzscenery_host defaults;
    qzscenery_host* host = Installed();
    return host != nullptr ? *host : defaults;
}

void qzscenery_host::Set(qzscenery_host* host)
{
    Installed() = host;
}

void qzscenery_host::SetLoadScreenText(const qzstring& text)
{
    static_cast<void>(text);
}

qzstring qzscenery_host::GetLanguageCode() const
{
    return qzstring("en");
}

qzscenery_extension* qzscenery_host::CreateContestObjects(const qzfile_chunkref& definition)
{
    static_cast<void>(definition);
    return nullptr;
}

qzscenery_extension* qzscenery_host::CreateHeliCourse(const qzfile_chunkref& definition)
{
    static_cast<void>(definition);
    return nullptr;
}
