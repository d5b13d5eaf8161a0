#pragma once
#include "core/memory/qzlist.h"

class qztexture_ref;
class qzxglgeometry_base;
class qzxglmaterial;
class qzxglshader;

// Completing materials for their shaders: every texture channel a patch's shader samples but its material lacks
// gets a companion file, the environment map given, the caustics array or a constant default texture. Only
// missing channels are filled, so running them again adds nothing. The thread that loads models and sceneries.

// Over every patch of every geometry (geometries without patches are passed over), by the patch's pass-0 shader:
// luminance, normal, reflection (the diffuse file's "_reflection" companion first), ambient, illumination,
// specular, then the environment when it is not empty. A patch without that shader is logged and skipped.
void qzxglscene_AddMissingShaderTextures(const qzlist<qzxglgeometry_base*>& geometries,
                                         const qztexture_ref& environment);

// One material for the shader that will draw it (null: nothing), without the companion file but with the detail
// channels; with the caustics flag the caustics array replaces channel 18 whenever it is installed.
void qzxglmaterial_AddMissingShaderTextures(qzxglmaterial& material, qzxglshader* shader,
                                            const qztexture_ref& environment, bool caustics);

// Logs every patch whose pass-0 shader is missing or has no program; changes nothing.
void qzxglscene_ReportPatchesWithoutShader(const qzlist<qzxglgeometry_base*>& geometries);
