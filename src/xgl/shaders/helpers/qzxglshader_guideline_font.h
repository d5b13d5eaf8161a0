#pragma once
#include "xgl/shaders/qzxglshader.h"

class qztexture;
struct qzmatrix3d;
struct qzvector4d;

// Distance labels of the guide lines: glyph quads placed by a 3x3 transform at a distance, coloured and
// shadowed in the vertex stage. Built by its users as a member or on the heap; drawing thread.
class qzxglshader_guideline_font : public qzxglshader
{
public:
    qzxglshader_guideline_font();

    qzxglshader_description& DescribeInterface(qzxglshader_description& description) override;

    // Binds the glyph texture alone at index 0, then writes colour, distance, size factor, shadow and transform.
    void WriteDrawUniforms(qztexture* texture, const qzmatrix3d& transform, double distance, double sizeFactor,
                           double shadow, const qzvector4d& color);
};
