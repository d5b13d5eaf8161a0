#pragma once

// Plain 4-component float32 vector (zero by default); a value type copied bytewise into files and packets.
struct qzvector4f
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;
};
