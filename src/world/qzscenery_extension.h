#pragma once

// An object that a higher subsystem makes for a scenery from its definition (the contest objects, the heli
// precision course). The scenery owns it and deletes it through this base when it is replaced or unloaded; an
// object that also serves as a shared current one clears that reference in its destructor. Render thread.
class qzscenery_extension
{
public:
    qzscenery_extension() = default;
    qzscenery_extension(const qzscenery_extension&) = delete;
    qzscenery_extension& operator=(const qzscenery_extension&) = delete;
    virtual ~qzscenery_extension() = default;
};
