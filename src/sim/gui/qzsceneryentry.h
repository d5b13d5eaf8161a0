#pragma once
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_path.h"
#include "xgl/textures/qztexture_ref.h"

#include <cstdint>

struct qzfile_chunkref;
class qzflighttimes;

// The contest keys (root chunk names of a .tsc that offer a contest, and the contest icons' region names) in bit
// order, ended by an empty slot, and their letters for the picker's "Contests" column.
extern const qzstring qzsceneryloader_ContestKeys[8];
extern const qzstring qzsceneryloader_ContestLetters[8];

// One installed scenery as the scenery picker knows it: texts of its definition in the user's language, kind,
// contests, flight time and preview. Built once by the picker's scan; the picker owns it, folders point to it.
// Render thread.
class qzsceneryentry
{
public:
    static constexpr uint32_t kPanorama = 1;
    static constexpr uint32_t kMultiPanorama = 2;
    static constexpr uint32_t kThreeD = 4;
    static constexpr uint32_t kUserScenery = 0x40000000;

    // Reads folder + name + ".tsc", its preview (folder + name as a texture, else "menu/noscenerypreview.png")
    // and the flight time of the lower-cased name in flightTimes (null: 0). An unreadable definition leaves the
    // texts empty, the kind 0 and no preview.
    qzsceneryentry(const qzstring& name, const qzstring& folder, bool userScenery, const qzstring& language,
                   const qzflighttimes* flightTimes);
    qzsceneryentry(const qzsceneryentry&) = delete;
    qzsceneryentry& operator=(const qzsceneryentry&) = delete;

    // Display texts (in exactly that language, else the name alone), kind and contests from the chunk tree.
    void ReadInfo(const qzfile_chunkref& root, const qzstring& language);

    // The preview from preview_file, unless it is held already or there is none to load.
    void LoadPreview();
    // Lets the preview's texture go until LoadPreview: the picker holds none while it is closed.
    void ReleasePreview();

    qztexture_ref preview;
    qzstring_path preview_file; // the picture the preview loads; empty without a readable definition
    uint32_t scenery_kind = 0;
    qzstring name; // the .tsc file name without extension
    qzstring folder;
    qzstring display_name;
    qzstring region;
    qzstring country;
    qzstring location; // "country, region", or whichever of the two is set
    qzstring description;
    double flight_time = 0.0; // s
    uint32_t contest_bits = 0;
    int32_t contest_count = 0;
};
