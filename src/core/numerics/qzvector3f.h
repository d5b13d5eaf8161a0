#pragma once

// Plain 3-component float32 vector (zero by default); a value type copied bytewise into files and packets.
struct qzvector3f
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};
