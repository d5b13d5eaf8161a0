#pragma once

// Plain 2-component float64 vector (zero by default); a value type copied bytewise into files and packets.
struct qzvector2d
{
    double x = 0.0;
    double y = 0.0;
};
