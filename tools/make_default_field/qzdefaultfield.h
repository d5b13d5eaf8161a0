#pragma once
#include "world/qzdefaultcontent.h"

#include <cstdint>
#include <string>

// The sample sceneries: "default-field", a 2 km grass field with one runway, start positions for an airplane on the
// runway, a glider on a winch beside it, a floatplane on the pond and a helicopter on the grass, and a light breeze;
// and "sand-field", a 2 km sand plain with a gravel runway across the default field's direction, starts for an
// airplane, a hand-launched glider, a helicopter and a floatplane off the coast, and a glider's dynamic-soaring
// start with its wind.
// Writes their definitions, ground and runway meshes, textures and previews; the content is fixed, so every run writes
// the same bytes. One thread.
class qzdefaultfield
{
public:
    static constexpr const char* kName = qzdefaultcontent::kScenery;
    static constexpr const char* kSandName = "sand-field";
    // "photo-field", a photo scenery: two panoramas of 8 × 4 tiles beside one runway, with hidden ground and runway
    // meshes for the wheels and the shadows; an airplane, a helicopter and a glider start seen from the first.
    static constexpr const char* kPhotoName = "photo-field";
    static constexpr int32_t kPhotoPanoramas = 2;
    static constexpr int32_t kPhotoTileX = 8;
    static constexpr int32_t kPhotoTileY = 4;

    // The definition files' texts.
    static std::string GetDefinition();
    static std::string GetSandDefinition();
    static std::string GetPhotoDefinition();
    // The photo field's panorama names ("pano_a", "pano_b") and the picture each tile is made from: one of the
    // recipe's, or for a tile that shows the runway, "photo_runway_" with the panorama's letter and the column, which
    // the tool draws from the runway's ground rectangle as seen from that panorama's place.
    static std::string GetPhotoPanoramaName(int32_t panorama);
    static std::string GetPhotoTilePicture(int32_t panorama, int32_t column, int32_t row);
    // The photo field's definition, hidden meshes and the tiles of both panoramas from recipeFolder/photo_field.qzr.
    static bool WritePhotoField(const std::string& recipeFolder, const std::string& folder, std::string& error);
    // The default field's plant list (default-field/plants.tpl): rows of oaks and pines along the ground's edges
    // and a copse behind the airplane start's pilot.
    static std::string GetPlants();

    // For each scenery: folder/<name>.tsc, the meshes and the textures of recipeFolder/<name with "_">.qzr under
    // folder/<name>/, and the preview folder/<name>.ttx from recipeFolder/previews.qzr. False, with the reason, when
    // a file cannot be written or a recipe not read.
    static bool Write(const std::string& recipeFolder, const std::string& folder, std::string& error);
};
