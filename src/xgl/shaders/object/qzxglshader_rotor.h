#pragma once
#include "xgl/shaders/qzxglshader_withcallback.h"

struct qzvector3d;
struct qzvector4d;

// The rotor disc: its frame and flapping in the vertex stage, blade pitch and fade in the fragment stage. Built by its
// users as a member or on the heap; drawing thread.
class qzxglshader_rotor : public qzxglshader_withcallback
{
public:
    explicit qzxglshader_rotor(drawcallback callback);

    qzxglshader_description& DescribeInterface(qzxglshader_description& description) override;

    // The ten uniforms in declaration order, vectors as three floats.
    void WriteDrawUniforms(const qzvector4d& centerAndScaling, const qzvector3d& worldCenter, const qzvector3d& center,
                           const qzvector3d& axis, const qzvector3d& axis2, const qzvector3d& x, const qzvector3d& y,
                           const qzvector3d& flapping, double bladePitch, double bladeFade);
};
