#pragma once
#include "xgl/textures/qztexture_ref.h"

// The constant 8 × 8 RGBA textures that stand in for a channel a material lacks but its shader samples, each
// with its full mip chain so the renderer builds none. One shared cache entry per kind while some material holds
// it; the next request after the last holder is gone makes it anew. Any thread (the cache locks).
qztexture_ref qzscene_GetDefaultReflectionTexture();
qztexture_ref qzscene_GetDefaultSpecularTexture();
qztexture_ref qzscene_GetDefaultAmbientTexture();
qztexture_ref qzscene_GetDefaultIlluminationTexture();
qztexture_ref qzscene_GetDefaultLuminanceTexture();
qztexture_ref qzscene_GetDefaultDetailDiffuseTexture();
qztexture_ref qzscene_GetDefaultDetailSpecularTexture();
// Blue 0, not 255; also the default detail normal.
qztexture_ref qzscene_GetDefaultNormalTexture();
