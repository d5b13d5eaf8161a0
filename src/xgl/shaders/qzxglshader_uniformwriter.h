#pragma once
#include <cstdint>

class qzxglshader;
struct qzmatrix3d;
struct qzmatrix4d;
struct qzvector2d;
struct qzvector3d;
struct qzvector4d;

// The matrix writers of every uniform writer: doubles become 32-bit floats in storage order (column-major). A mat4
// is 16 consecutive floats; a mat3 three groups of three floats at +0, +16 and +32, the fourth float of each group
// left as it was.
void qzxglshader_SetUniformMat4(uint8_t* buffer, uint32_t offset, const qzmatrix4d& matrix);
void qzxglshader_SetUniformMat3(uint8_t* buffer, uint32_t offset, const qzmatrix3d& matrix);

// Places per-draw values into a shader's custom uniform buffer, uniform i at the offset the layout gave it, each
// double as a float. A shader without a laid-out description (not loaded yet) takes nothing; a value that would
// pass the buffer's end is a broken declaration, asserted in debug builds and skipped otherwise. Drawing thread.
class qzxglshader_uniformwriter
{
public:
    explicit qzxglshader_uniformwriter(qzxglshader& shader)
        : m_Shader(shader)
    {
    }

    void Float(uint32_t index, double value);
    // An int uniform: the integer's own bits, not a converted float.
    void Int(uint32_t index, int32_t value);
    void Vec2(uint32_t index, const qzvector2d& value);
    void Vec3(uint32_t index, const qzvector3d& value);
    void Vec4(uint32_t index, const qzvector4d& value);
    void Mat3(uint32_t index, const qzmatrix3d& value);
    void Mat4(uint32_t index, const qzmatrix4d& value);

private:
    // The uniform's address when bytes from its offset fit the buffer; null otherwise.
    uint8_t* At(uint32_t index, uint32_t bytes) const;
    void Floats(uint32_t index, const double* values, uint32_t count);

    qzxglshader& m_Shader;
};
