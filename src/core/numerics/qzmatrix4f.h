#pragma once

// 4x4 float32 matrix, identity by default, stored column by column like qzmatrix4d (translation in 12..14).
struct qzmatrix4f
{
    float m[16] = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
};
