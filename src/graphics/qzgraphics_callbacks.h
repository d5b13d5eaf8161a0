#pragma once

class graphics_body;
class qzxglshader;
struct qzgraphicsdrawdata;

// The per-draw callbacks that visual nodes hang on their shaders: each writes the node's current values into the
// shader's custom uniforms, in the shader's declared order, just before a draw, and answers true. Drawing thread;
// they only read node state, written before the draw.

// Glass surfaces: centre-and-scaling into the first uniform.
bool qzgraphics_WriteCenterAndScaling(const graphics_body* node, qzxglshader& shader);
// Darkened glass of "dimout" materials: centre-and-scaling, then use_dimout 1.0.
bool qzgraphics_WriteDimoutOn(const graphics_body* node, qzxglshader& shader);
// Darkened glass of "darken" materials: centre-and-scaling, then use_dimout 0.0.
bool qzgraphics_WriteDimoutOff(const graphics_body* node, qzxglshader& shader);
// The standard surface of an unlit node: the record's scaling, the node's centre-and-scaling ((0, 0, 0, 1) for a
// node that keeps none), the identity light matrix, no luminance, the record's interior value. The shader must be
// a lads_standard.
bool qzgraphics_WriteStandardUniforms(const qzgraphicsdrawdata& data, qzxglshader& shader);
