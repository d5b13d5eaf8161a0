#pragma once
#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzvector3d.h"
#include "core/types/qzgetinput.h"
#include "graphics/bodies/graphics_body.h"

class qzxglpatch;
class qzxglshader;
struct qzgraphicsdrawdata;

// A body node whose surfaces are lit: four vector inputs carry the luminance and the three rows of the
// illumination matrix into the surface shaders, and when the model enters the scene every patch of the node's
// geometries gets its shader objects chosen from its material's hint, name and first texture. The base of the
// drawable node types. Owned by its model; the scene's thread.
class graphics_lighted : public graphics_body
{
public:
    QZ_DECLARE_TYPE(graphics_lighted, graphics_body, "graphics_lighted");

    qztype& GetObjectType() const override;

    void SetUp(const qzstring& modelFolder) override { AssignShaders(modelFolder); }

    void UpdateTransform() override { ReadLightInputs(); }

    // Fills the shader slots of every patch of every geometry, in list order; the folder is not used. Running it
    // again replaces what it fills and leaves the other slots as they were.
    void AssignShaders(const qzstring& modelFolder);
    // A bound luminance replaces the stored one (flag 0 when a component passes 10, as the shader then takes it
    // as emitted light of its own); the illumination rows are read every time, unbound ones as zero.
    void ReadLightInputs();
    // The lit standard surface's per-draw callback: the record's scaling and interior value, the node's centre and
    // scaling, illumination and luminance. The record's node must be a graphics_lighted; the shader a lads_standard.
    static bool WriteStandardUniforms(const qzgraphicsdrawdata& data, qzxglshader& shader);

    const qzmatrix3d& GetIllumination() const { return m_Illumination; }

    const qzvector3d& GetLuminance() const { return m_Luminance; }

    double GetLuminanceFlag() const { return m_LuminanceFlag; }

    qzgetinput<qzvector3d>& GetInputLuminance() { return m_InputLuminance; }

    qzgetinput<qzvector3d>& GetInputIllumination0() { return m_InputIllumination0; }

    qzgetinput<qzvector3d>& GetInputIllumination1() { return m_InputIllumination1; }

    qzgetinput<qzvector3d>& GetInputIllumination2() { return m_InputIllumination2; }

private:
    void AssignPatchShaders(qzxglpatch& patch);

    qzgetinput<qzvector3d> m_InputLuminance;
    qzgetinput<qzvector3d> m_InputIllumination0;
    qzgetinput<qzvector3d> m_InputIllumination1;
    qzgetinput<qzvector3d> m_InputIllumination2;
    qzmatrix3d m_Illumination;    // row i from input i
    qzvector3d m_Luminance;       // emitted light of the surface
    double m_LuminanceFlag = 0.0; // 1.0 while the luminance stays within 10 on every component
};
