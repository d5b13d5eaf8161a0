#pragma once
#include "core/strings/qzstring_u8.h"

#include <cstdint>

// One active uniform of a linked OpenGL program: its name and location, and the values last sent, so that a setter
// makes no GL call when nothing changed. Made by the program build and owned by its program object. The program must
// be current when a setter runs. Render thread only.
class qzrenderer_opengl_uniform
{
public:
    static constexpr uint32_t kMaxArrayFloats = 256;
    static constexpr uint32_t kMaxArrayMatrices = 64;
    static constexpr double kUnsentValue = 121233432.12; // no real value equals it, so the first call always sends

    qzrenderer_opengl_uniform(const qzstring_u8& name, int32_t location);

    // Doubles in, floats sent; only when a component changed (see Changed). Every given component, NaNs included,
    // is then cached.
    void SetFloat(double x);
    void SetVec2(double x, double y);
    void SetVec3(double x, double y, double z);
    void SetVec4(double x, double y, double z, double w);
    // The first min(count, 256) values, always sent.
    void SetFloatArray(uint32_t count, const double* values);
    // count matrices of 16 doubles in stored order, not transposed. Count 1 is cached; any other count sends
    // min(count, 64) matrices, also none.
    void SetMat4(uint32_t count, const double* matrices);

    // A component counts as changed when it is not NaN and differs from the cached one by at least 1e-8 and by more
    // than 1e-6 of the larger magnitude, or the cached one is NaN.
    static bool Changed(double cached, double value);

    const qzstring_u8& GetName() const { return m_Name; }

    int32_t GetLocation() const { return m_Location; }

    int32_t update_stamp = -1; // the render state's change counter last sent; the draw code keeps it

private:
    // True, with the values cached, when one of the first count components changed.
    bool Update(const double* values, uint32_t count);

    qzstring_u8 m_Name; // without a trailing "[0]"
    int32_t m_Location = -1;
    double m_Cache[16] = {kUnsentValue, kUnsentValue, kUnsentValue, kUnsentValue, kUnsentValue, kUnsentValue,
                          kUnsentValue, kUnsentValue, kUnsentValue, kUnsentValue, kUnsentValue, kUnsentValue,
                          kUnsentValue, kUnsentValue, kUnsentValue, kUnsentValue};
};
