#pragma once
#include "core/memory/qzlist.h"
#include "core/strings/qzstring_path.h"
#include "core/strings/qzstring_u8.h"

#include <cstdint>

class qzxglscene;

// Reads a mesh file (".qzb", any property-file form) and appends its scene to destination: patches and collision
// meshes whose counts or indices do not fit their data are dropped or emptied with an error line, references to
// missing geometries are dropped, and with loadTextures each material's textures are loaded from the file's folder
// and the search folders (entries of excluded channels dropped first, entries without a texture afterwards).
// 1 when loaded; -1 when the file does not exist; -2 when it could not be read (destination unchanged). The
// loading thread.
int32_t qzxgl_LoadGeometry(const qzstring_path& path, const qzlist<qzstring_path>* searchFolders, bool loadTextures,
                           const qzlist<qzstring_u8>* excludedChannels, qzxglscene& destination);
