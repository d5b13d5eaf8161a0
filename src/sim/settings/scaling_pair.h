#pragma once
#include "core/strings/qzstring.h"
#include "core/types/qztype.h"

// The size, mass and stall factors the user set for one aircraft configuration, an entry of the aircraft
// scaling table. A new entry has no key and factors 0, so a factor missing from the file reads as 0 and is
// clamped at lookup.
class scaling_pair
{
public:
    QZ_DECLARE_TYPE(scaling_pair, void, "scaling_pair");

    qzstring m_Configuration; // model folder name + "/" + configuration name; case counts
    double m_ModelSizeScaling = 0.0;
    double m_ModelMassScaling = 0.0;
    double m_ModelStalling = 0.0;
};
