#pragma once
#include "xgl/textures/qztexture_ref.h"

#include <string_view>

class qzxglmaterial;
class qzxglpatch;
struct qzmatrix4d;

// The material set-ups of scenery patches: by the material's name and the scenery group (the loader decides which
// set-up runs), each fills the patch's shader slots 1, 0 and 3 with three objects of its class, then slot 4 (the
// refraction shader, which keeps its own copy of the placement), then slot 2 (depth only), sets the patch's alpha
// flag (`transparent`), loads companion textures named after the diffuse texture, and lets the installed scenery
// scene add the textures that the slot-0 shader samples and the material lacks (nothing without a scene). A slot's
// earlier shader is deleted. Objects come from qzscenery_shaderfactory. Loading thread.

// object_cddd; no depth shader, alpha flag cleared. Loads the six detail, decal and dirt companions the material
// lacks; a material without a diffuse texture gets none and a warning.
void qzscenery_SetupDetailDecalDirtMaterial(qzxglmaterial& material, qzxglpatch& patch, const qzmatrix4d& placement);
// object_cxdd, object_cxxd and object_cxxx ("_nm" with a normal texture at index 13): the "_specular" companion
// when its file exists, depth shader and alpha flag by the alpha test, and the default texture as environment.
void qzscenery_SetupDecalDirtMaterial(qzxglmaterial& material, qzxglpatch& patch, const qzmatrix4d& placement,
                                      const qztexture_ref& defaultTexture);
void qzscenery_SetupDirtMaterial(qzxglmaterial& material, qzxglpatch& patch, const qzmatrix4d& placement,
                                 const qztexture_ref& defaultTexture);
void qzscenery_SetupObjectMaterial(qzxglmaterial& material, qzxglpatch& patch, const qzmatrix4d& placement,
                                   const qztexture_ref& defaultTexture);
// ground_decal ("_nm" with a normal texture); slots 2 and 4 unchanged, alpha flag cleared.
void qzscenery_SetupDecalMaterial(qzxglmaterial& material, qzxglpatch& patch);
// ground_general ("ground_base_nm" with a normal texture) and ground_general_refr; slot 2 unchanged, flag cleared.
void qzscenery_SetupGroundMaterial(qzxglmaterial& material, qzxglpatch& patch, const qzmatrix4d& placement);

// The diffuse texture's file name without its last 10 characters, "_" and the suffix: when that file exists it is
// loaded and set under the index name the suffix gives ("specular"), replacing what the material held.
void qzscenery_LoadCompanionTexture(qzxglmaterial& material, const char* suffix);

// Loads a scenery texture through the texture cache: option set A clamps at the edges (textures made for one object
// or one ground), set B repeats (companions, detail textures). The empty reference when it cannot be loaded.
qztexture_ref qzscenery_LoadTexture(std::string_view name, bool optionSetA);
