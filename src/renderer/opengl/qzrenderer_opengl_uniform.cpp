/*
 * Narrows double values to floats and sends them as uniforms, leaving out the GL call when they
 * are close enough to those last sent. The scalar and vector setters and a single matrix go
 * through Update, which compares the components with m_Cache and stores them on a change. Float
 * arrays and matrix batches are sent without that comparison. The comparison works on the doubles,
 * before anything is narrowed.
 */
#include "renderer/opengl/qzrenderer_opengl_uniform.h"

#include "renderer/opengl/qzwinogl_functions.h"

#include <algorithm>
#include <cmath>

namespace
{
// Conversion buffers shared by every uniform; only the render thread sends uniforms.
float s_Floats[qzrenderer_opengl_uniform::kMaxArrayFloats];
float s_Matrices[qzrenderer_opengl_uniform::kMaxArrayMatrices * 16];
} // namespace

qzrenderer_opengl_uniform::qzrenderer_opengl_uniform(const qzstring_u8& name, int32_t location)
    : m_Name(name)
    , m_Location(location)
{
}

bool qzrenderer_opengl_uniform::Changed(double cached, double value)
{
    if (std::isnan(value))
    {
        return false;
    }
    // A NaN sent along with a changed component stays in the cache; any number after it is a change.
    if (std::isnan(cached))
    {
        return true;
    }
    // With 1000 cached, 1000.0005 differs by 5e-4 but only by 5e-7 of its size, so it is not sent.
    // The absolute test comes first, so two zeros never reach the division.
    const double difference = std::fabs(value - cached);
    return difference >= 1e-8 && difference / std::max(std::fabs(value), std::fabs(cached)) > 1e-6;
}

bool qzrenderer_opengl_uniform::Update(const double* values, uint32_t count)
{
    bool changed = false;
    for (uint32_t i = 0; i < count && !changed; ++i)
    {
        changed = Changed(m_Cache[i], values[i]);
    }
    if (changed)
    {
        // The cache moves only on a change, so slow drift is measured against the last stored
        // values and is sent once it adds up.
        std::copy(values, values + count, m_Cache);
    }
    return changed;
}

void qzrenderer_opengl_uniform::SetFloat(double x)
{
    const double values[1] = {x};
    if (Update(values, 1))
    {
        qzgl().glUniform1f(m_Location, float(x));
    }
}

void qzrenderer_opengl_uniform::SetVec2(double x, double y)
{
    const double values[2] = {x, y};
    if (Update(values, 2))
    {
        qzgl().glUniform2f(m_Location, float(x), float(y));
    }
}

void qzrenderer_opengl_uniform::SetVec3(double x, double y, double z)
{
    const double values[3] = {x, y, z};
    if (Update(values, 3))
    {
        qzgl().glUniform3f(m_Location, float(x), float(y), float(z));
    }
}

void qzrenderer_opengl_uniform::SetVec4(double x, double y, double z, double w)
{
    const double values[4] = {x, y, z, w};
    if (Update(values, 4))
    {
        qzgl().glUniform4f(m_Location, float(x), float(y), float(z), float(w));
    }
}

void qzrenderer_opengl_uniform::SetFloatArray(uint32_t count, const double* values)
{
    const uint32_t n = std::min(count, kMaxArrayFloats);
    for (uint32_t i = 0; i < n; ++i)
    {
        s_Floats[i] = float(values[i]);
    }
    qzgl().glUniform1fv(m_Location, GLsizei(n), s_Floats);
}

void qzrenderer_opengl_uniform::SetMat4(uint32_t count, const double* matrices)
{
    if (count == 1)
    {
        if (!Update(matrices, 16))
        {
            return;
        }
    }
    // s_Matrices holds exactly 64 matrices of 16 floats; the clamp keeps the loop below inside it.
    const uint32_t n = std::min(count, kMaxArrayMatrices);
    for (uint32_t i = 0; i < n * 16; ++i)
    {
        s_Matrices[i] = float(matrices[i]);
    }
    qzgl().glUniformMatrix4fv(m_Location, GLsizei(n), GL_FALSE, s_Matrices);
}
