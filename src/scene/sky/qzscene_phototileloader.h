#pragma once
#include "core/memory/qzlist.h"
#include "xgl/textures/qztexture_ref.h"

#include <cstdint>

class qzstring;
class qzstring_path;

// One parallel job of a panorama load: fills slot i of the texture list with tile i (column i / tile_y, row
// i mod tile_y). Each call writes only its own slot and queues the renderer texture instead of creating it, so
// the calls may run on any thread at once.
struct qzscene_phototileloader
{
    qzlist<qztexture_ref>* textures = nullptr;
    int32_t tile_y = 1;
    const qzstring_path* folder = nullptr;
    const qzstring* texture_name = nullptr;

    void LoadTile(uint64_t index) const;

    // The tile's file name without extension: folder, name, a digit for the column and the row ('0' to '9', then
    // 'a' on), "c".
    static qzstring_path MakeTileName(const qzstring_path& folder, const qzstring& textureName, int32_t column,
                                      int32_t row);
    // 36 columns or rows at most: one character each, '0' to '9' and 'a' to 'z'.
    static constexpr int32_t kMaxTiles = 36;
};
