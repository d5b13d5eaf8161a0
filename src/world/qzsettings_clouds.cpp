/*
 * Describes the six cloud values to the type system by name, and compares two records value by
 * value with a tolerance.
 */
#include "world/qzsettings_clouds.h"

#include "core/types/qzmember_declare.h"

#include <cmath>

void qzsettings_clouds::DeclareMembers(qztype& type)
{
    using R = qzsettings_clouds;
    // The names are the keys tied to the members, so renaming one changes what stored data must
    // contain.
    type.AddMember(qzmember_Declare("cumulus_density", &R::cumulus_density));
    type.AddMember(qzmember_Declare("cumulus_height", &R::cumulus_height));
    type.AddMember(qzmember_Declare("cumulus_mediocris_density", &R::cumulus_mediocris_density));
    type.AddMember(qzmember_Declare("cumulus_mediocris_height", &R::cumulus_mediocris_height));
    type.AddMember(qzmember_Declare("cirrus_height", &R::cirrus_height));
    type.AddMember(qzmember_Declare("cirrus_density", &R::cirrus_density));
}

bool qzsettings_clouds::Differs(const qzsettings_clouds& a, const qzsettings_clouds& b)
{
    // The limit applies to each pair alone and differences do not add up: 0.30 against 0.32
    // differs, while six changes of 0.005 count as none. A NaN compares false and so counts as
    // unchanged.
    constexpr double kLeast = 0.01;
    const double pairs[][2] = {{a.cumulus_density, b.cumulus_density},
                               {a.cumulus_height, b.cumulus_height},
                               {a.cumulus_mediocris_density, b.cumulus_mediocris_density},
                               {a.cumulus_mediocris_height, b.cumulus_mediocris_height},
                               {a.cirrus_density, b.cirrus_density},
                               {a.cirrus_height, b.cirrus_height}};
    for (const auto& pair : pairs)
    {
        if (std::fabs(pair[0] - pair[1]) > kLeast)
        {
            return true;
        }
    }
    return false;
}

QZ_REGISTER_TYPE(qzsettings_clouds);
