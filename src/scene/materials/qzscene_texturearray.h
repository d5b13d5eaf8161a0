#pragma once
#include "core/memory/qzlist.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_path.h"
#include "xgl/textures/qztexture_ref.h"

// One 2D array texture from equally sized images: each name (relative to the folder, with or without extension)
// is loaded into memory only, those of another size or type than the first accepted one are dropped, and the
// full mip chains are packed level by level into one upload. A missing, unloadable or short-chained source is
// logged and skipped; empty, logged, when none is left. Blocks while it loads; the calling thread.
qztexture_ref qzscene_CreateTextureArray(const qzstring_path& folder, const qzlist<qzstring>& names,
                                         const qzstring_path& arrayName);

// The water's animated caustics: the 32 frames "texture/caustics/caustics00" to "...31" as one shared array
// "caustics_texture". Empty when frame 00 is not installed, and (logged) when any frame is missing, does not
// load, holds a short chain or differs from frame 00 in size or type. Blocks while it loads.
qztexture_ref qzscene_GetCausticsTexture();
