#pragma once

// Plain 2-component float32 vector (zero by default); a value type copied bytewise into files and packets.
struct qzvector2f
{
    float x = 0.0f;
    float y = 0.0f;
};
