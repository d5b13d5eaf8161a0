#pragma once
#include "core/qzstring.h"

struct qzfile_chunkref;
class qzscenery_extension;

// What the scenery code needs of the program around it: the load screen, the front end's language and the
// contest objects made from a definition. The program installs one implementation once those subsystems
// exist; until then, and in tests without a fake, the built-in defaults below answer. Render thread only.
class qzscenery_host
{
public:
    qzscenery_host() = default;
    qzscenery_host(const qzscenery_host&) = delete;
    qzscenery_host& operator=(const qzscenery_host&) = delete;
    virtual ~qzscenery_host() = default;

    // The installed host, or the built-in defaults when none is; never null. Installing replaces the previous
    // one (not owned); null goes back to the defaults.
    static qzscenery_host& Get();
    static void Set(qzscenery_host* host);

    // The load screen's progress text, replaced under the load screen's lock while it is shown. Default: nothing.
    virtual void SetLoadScreenText(const qzstring& text);
    // The front end's two-letter language code. Default: "en".
    virtual qzstring GetLanguageCode() const;
    // The contest objects (runways, pads, courses, fields) read from a definition; the host makes the new record
    // the shared current one. Owned by the caller; null: none (the default).
    virtual qzscenery_extension* CreateContestObjects(const qzfile_chunkref& definition);
    // The heli precision course for a definition that has one; it reads its course as a listener. Owned by the
    // caller; null: none (the default).
    virtual qzscenery_extension* CreateHeliCourse(const qzfile_chunkref& definition);
};
