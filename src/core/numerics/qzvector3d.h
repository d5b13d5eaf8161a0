#pragma once

// Plain 3-component float64 vector (zero by default); a value type copied bytewise into files and packets.
struct qzvector3d
{
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};
