#pragma once
#include "core/memory/qzlist.h"
#include "core/numerics/qzvector2d.h"
#include "core/numerics/qzvector2f.h"
#include "core/strings/qzstring.h"
#include "core/types/qztype.h"

// A rectangular plant area from which a plant list could be generated. Registered so that property files
// know it; nothing in the program makes plants from it.
class qzplant_file_creation_info
{
public:
    QZ_DECLARE_TYPE(qzplant_file_creation_info, void, "qzplant_file_creation_info");

    qzstring source_file;
    qzvector2d size;   // m
    qzvector2d center; // m, world
    double rotation = 0.0;
    double density = 1.0;
    double xy_randomness = 0.5;
    qzlist<qzstring> plant_types;
    qzlist<qzvector2f, 4> plant_sizes;
};
