#pragma once

struct qzfile_chunkref;
class qzscenery_extension;

// How the simulator's scenery host reaches the contests, which sit above the simulator: the program installs the
// hooks once at start, before the first scenery load; without them (tests, tools) a scenery has no contest objects.
// Installed on the main thread before the render thread starts; read on the render thread.
struct qzsim_sceneryhooks
{
    // The contest container read from a scenery definition, owned by the caller; null for none.
    qzscenery_extension* (*create_contest_objects)(const qzfile_chunkref& definition) = nullptr;
    // The heli precision course list for a definition with "heli_precision" records, owned by the caller.
    qzscenery_extension* (*create_heli_course)(const qzfile_chunkref& definition) = nullptr;

    // Installing replaces every hook; a default record takes them all away.
    static const qzsim_sceneryhooks& Get();
    static void Set(const qzsim_sceneryhooks& hooks);
};
