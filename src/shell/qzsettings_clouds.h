#pragma once
#include "core/qztype.h"

// Cloud cover of a scenery's conditions: density and height of three cloud layers, each 0 to 1. Kept inside
// the simulator's scenery conditions; the network step compares two with Differs before sending them.
class qzsettings_clouds
{
public:
    QZ_DECLARE_TYPE(qzsettings_clouds, void, "qzsettings_clouds");

    static qzsettings_clouds* Create() { return qzmemory_Create<qzsettings_clouds>(); }

    // True when any value of a and b differs by more than 0.01: smaller changes are not worth a message.
    static bool Differs(const qzsettings_clouds& a, const qzsettings_clouds& b);

    double cumulus_density = 0.25;
    double cumulus_height = 0.3;
    double cumulus_mediocris_density = 0.15;
    double cumulus_mediocris_height = 0.6;
    double cirrus_density = 0.8;
    double cirrus_height = 0.65;
};
