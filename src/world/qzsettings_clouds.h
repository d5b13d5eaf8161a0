#pragma once
#include "core/memory/qzmemory.h"
#include "core/types/qztype.h"

// The three cloud layers of the flight conditions, each a density (cover, 0..1) and a height. Part of
// qzsceneryconditions and written to the conditions files under the key "clouds". Plain data; the owner's lock.
class qzsettings_clouds
{
public:
    // Files list cirrus_height before cirrus_density, although the record keeps density first.
    QZ_DECLARE_TYPE(qzsettings_clouds, void, "qzsettings_clouds");

    static qzsettings_clouds* Create() { return qzmemory_Create<qzsettings_clouds>(); }

    // True when any of the six values differs by more than 0.01, the least change worth sending to peers.
    static bool Differs(const qzsettings_clouds& a, const qzsettings_clouds& b);

    double cumulus_density = 0.25;
    double cumulus_height = 0.3;
    double cumulus_mediocris_density = 0.15;
    double cumulus_mediocris_height = 0.6;
    double cirrus_density = 0.8;
    double cirrus_height = 0.65;
};
