#pragma once
#include "xgl/shaders/qzxglshader_withcallback.h"

struct qzvector3d;
struct qzvector4d;

// Propeller and rotor blades, faded about the blade centre and radius as they spin. Built by its users as a member or
// on the heap; drawing thread.
class qzxglshader_blade : public qzxglshader_withcallback
{
public:
    explicit qzxglshader_blade(drawcallback callback);

    qzxglshader_description& DescribeInterface(qzxglshader_description& description) override;

    // The four uniforms in declaration order.
    void WriteDrawUniforms(const qzvector4d& centerAndScaling, const qzvector3d& bladeCenter, double bladeRadius,
                           double bladeFade);
};
