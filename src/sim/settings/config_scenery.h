#pragma once
#include "core/types/qztype.h"
#include "sim/settings/qzsettings_simulator.h"

// What a scenery's conditions file holds: time of day, wind, visibility, clouds and high scores. Its keys
// are bound to the fields of one staging settings record, not to the object a reader or writer is handed;
// copy the current settings into GetStaging() before writing and back after reading. An object of this type
// is a whole settings record, so the factory gives one. Render thread, one load or save at a time.
class config_scenery : public qzsettings_simulator
{
public:
    QZ_DECLARE_TYPE(config_scenery, void, "config_scenery");

    static qztype& GetType() { return qztype::Get<config_scenery>(); }

    // Built on first use, destroyed at exit after the type that binds it.
    static qzsettings_simulator& GetStaging();
};
