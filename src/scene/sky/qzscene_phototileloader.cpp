/*
 * Turns a linear tile index into a column and row, builds the tile's file name from them and loads
 * that texture into the matching slot of a shared list.
 */
#include "scene/sky/qzscene_phototileloader.h"

#include "core/strings/qzstring.h"
#include "core/strings/qzstring_path.h"
#include "xgl/textures/qztexturecache.h"

namespace
{
// Expects 0 to 35: 9 gives '9', 10 gives 'a' and 35 gives 'z'.
char PhotoTileDigit(int32_t k)
{
    return k <= 9 ? char('0' + k) : char('a' + (k - 10));
}
} // namespace

// Column 3 and row 11 add "3bc" to the stem.
qzstring_path qzscene_phototileloader::MakeTileName(const qzstring_path& folder, const qzstring& textureName,
                                                    int32_t column, int32_t row)
{
    qzstring_path name(folder);
    name.Append(textureName);
    const char suffix[3] = {PhotoTileDigit(column), PhotoTileDigit(row), 'c'};
    name.AppendChars(3, suffix);
    return name;
}

void qzscene_phototileloader::LoadTile(uint64_t index) const
{
    // Also guards the division by tile_y below; a rejected index leaves the list untouched.
    if (textures == nullptr || folder == nullptr || texture_name == nullptr || tile_y <= 0 || index >= textures->count)
    {
        return;
    }
    // Tiles run down each column first: with tile_y 4, index 9 is column 2, row 1.
    const int32_t column = int32_t(index / uint64_t(tile_y));
    const int32_t row = int32_t(index % uint64_t(tile_y));
    qztexture_loadoptions options;
    options.clamp_s = 1;
    options.clamp_t = 1;
    options.mipmapped = true;
    options.anisotropy = 16.0f;
    options.free_pixels = true;
    options.defer_creation = true;
    (*textures)[index] = qztexturecache::LoadTexture(MakeTileName(*folder, *texture_name, column, row), options);
}
