#version 120
#extension GL_EXT_gpu_shader4 : enable
#extension GL_EXT_texture_array : enable
#extension GL_ARB_separate_shader_objects : enable
#extension GL_ARB_explicit_attrib_location : enable
#define qz_in  varying
#define qz_out varying
#define qz_va  attribute
#define VS_VIEWPORT_RELATIVE
#define VS_MULTIVIEWPORT
#define CENTROID
#define gl_VertexIndex gl_VertexID
#define lowp
#define highp
#define QZ_TEST
#define OPENGL_USE_EXT_GPU_SHADER4
#define qz_ModelviewMatrix3  mat3( qz_ModelviewMatrix )
#define qz_ModelviewMatrixZ  vec3( qz_ModelviewMatrix[2].x, qz_ModelviewMatrix[2].y, qz_ModelviewMatrix[2].z )
#define qz_ModelviewMatrixTranspose3 mat3(qz_ModelviewMatrix[0].x, qz_ModelviewMatrix[1].x, qz_ModelviewMatrix[2].x, \
                                          qz_ModelviewMatrix[0].y, qz_ModelviewMatrix[1].y, qz_ModelviewMatrix[2].y, \
                                          qz_ModelviewMatrix[0].z, qz_ModelviewMatrix[1].z, qz_ModelviewMatrix[2].z)
#define mul(a,b)  ( a * b )
#define QZ_SHADERDEFINE_HUMAN_TEXBUF
uniform vec4 tint;
uniform vec2 offsets[4];
uniform highp sampler2D QZ_TEXTURE_0;
uniform highp samplerBuffer QZ_TEXTURE_BONE_TRANSFORM;

#define IS_VSH
#define VS_BEGIN void main() {
#define VS_END }
#define VS_POSITION(v)  gl_Position = QZ_MODELVIEW_PROJECTION( v );
#define VS_POSITION_RAW(v)  gl_Position = qz_projection_matrix * v;
#define QZ_NO_CLIP_DISTANCE
layout (location = 0) qz_va vec4 qz_VertexAttrib_00;
layout (location = 5) qz_va vec4 qz_VertexAttrib_05;
layout (location = 9) qz_va vec4 qz_VertexAttrib_09;
#define qz_Vertex     qz_VertexAttrib_00
#define qz_TexCoord1  qz_VertexAttrib_05
vec4 texture(sampler2D s, vec2 c) { return texture2D(s, c); }
vec4 textureLod(sampler2D s, vec2 c, float l) { return texture2DLod(s, c, l); }
vec4 texelFetch(sampler2D s, ivec2 c, int l) { return texelFetch2D(s, c, l); }
ivec2 textureSize(sampler2D s, int l) { return textureSize2D(s, l); }
vec4 texelFetch(samplerBuffer s, int c) { return texelFetchBuffer(s, c); }
#define QZ_MODELVIEW_PROJECTION(v)  qz_ProjectionModelviewMatrix * ( v )
qz_out vec4 v;
VS_BEGIN
v = qz_TexCoord1 + qz_VertexAttrib_09;
VS_POSITION(qz_Vertex)
VS_END
