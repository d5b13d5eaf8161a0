#pragma once
#include "core/memory/qzlist.h"
#include "xgl/textures/qztexture_ref.h"

#include <cstdint>

class qzstring;
class qzstring_path;

// The GUI's atlas textures, kept loaded for the skins. Render thread.

// The cached textures, in loading order.
const qzlist<qztexture_ref, 4>& qzgui_GetTextureCache();

// The first cached texture whose name agrees with name in all but name's last three characters (an atlas under
// another three-letter extension); empty when none, or when name is shorter than that.
qztexture_ref qzgui_FindCachedTexture(const qzstring& name);

// The cached texture, or the file loaded with its pixels kept top row first for alpha tests, created by the
// renderer at once and cached. Empty, with a log line, when it cannot be loaded.
qztexture_ref qzgui_LoadMenuTexture(const qzstring& name, int32_t loaderFlag);

// Loads an atlas that is not cached yet and resolves every registered texture matrix against it.
void qzgui_LoadComplexTexture(const qzstring& name, int32_t loaderFlag);

// Whether candidate begins with name less its last ignored characters (false when name is shorter).
bool qzgui_NamesAgreeBeforeLast(const qzstring_path& candidate, const qzstring& name, uint64_t ignored);

// Releases every cached texture.
void qzgui_ReleaseTextureCache();
