/*
 * Builds one scenery's record from its definition file, its preview picture and the flight-time
 * table. The constructor loads the definition and hands its chunk tree to ReadInfo, which fills in
 * the texts, kind and contests; it then picks and loads the preview, and finally adds the flight
 * time and the user mark. The preview can later be released and loaded again, because preview_file
 * remembers its source.
 */
#include "sim/gui/qzsceneryentry.h"

#include "core/strings/qzstring_path.h"
#include "file/qzfile.h"
#include "gui/widgets/qzguipicture.h"
#include "sim/settings/qzflighttimes.h"
#include "world/qzsim_sceneryinfo.h"
#include "world/scenery_info.h"
#include "xgl/textures/qztexture_file.h"
#include "xgl/textures/qztexturecache.h"

// The index is the contest's bit number, and the letters below use the same order, so both arrays
// have to change together.
const qzstring qzsceneryloader_ContestKeys[8] = {"spot_landing", "autorot_landing", "balloon_pop",    "limbo_contest",
                                                 "air_race",     "pylon_race",      "heli_precision", ""};
const qzstring qzsceneryloader_ContestLetters[8] = {"S", "A", "B", "L", "R", "P", "H", ""};

namespace
{
// Lowers only A to Z; other letters, accented ones included, stay as they are.
qzstring LowerSceneryName(const qzstring& text)
{
    qzstring lowered = text;
    for (uint64_t i = 0; i < lowered.GetLength(); ++i)
    {
        if (lowered[i] >= u'A' && lowered[i] <= u'Z')
        {
            lowered[i] = char16_t(lowered[i] + 32);
        }
    }
    return lowered;
}
} // namespace

qzsceneryentry::qzsceneryentry(const qzstring& sceneryName, const qzstring& sceneryFolder, bool userScenery,
                               const qzstring& language, const qzflighttimes* flightTimes)
    : name(sceneryName)
    , folder(sceneryFolder)
{
    // Folder and name are joined without a separator, so folder has to end with one.
    qzstring definition = folder.Concat(name);
    definition.AppendChars(4, ".tsc");
    qzfile file;
    const qzfile_chunkref root = file.LoadText(definition);
    if (root.node != nullptr)
    {
        ReadInfo(root, language);
        const qzstring_path texture = qzstring_path::ConstructFromString(folder.Concat(name));
        qzstring_path found;
        // The lookup only tells whether a picture exists. The name kept is the one without
        // extension, and the resolved name in found is dropped.
        preview_file = qztexture_ResolveFileName(texture, found) ? texture : qzstring_path("menu/noscenerypreview.png");
        LoadPreview();
    }
    if (flightTimes != nullptr)
    {
        const qzstring lowered = LowerSceneryName(name);
        for (const qzflighttime& entry : flightTimes->flight_times)
        {
            // Only the scenery's name was lowered, so a table entry matches only if it is stored
            // in lower case. The first match wins.
            if (entry.name == lowered)
            {
                flight_time = entry.flight_time;
                break;
            }
        }
    }
    // Has to follow ReadInfo, which resets scenery_kind. A user scenery with an unreadable
    // definition therefore still carries this one bit.
    if (userScenery)
    {
        scenery_kind |= kUserScenery;
    }
}

void qzsceneryentry::LoadPreview()
{
    if (preview.IsEmpty() && !preview_file.IsEmpty())
    {
        preview = qztexturecache::LoadTexture(preview_file, qzguipicture::GetPreviewLoadOptions());
    }
}

void qzsceneryentry::ReleasePreview()
{
    preview.Release();
}

void qzsceneryentry::ReadInfo(const qzfile_chunkref& root, const qzstring& language)
{
    scenery_info info;
    qzsim::ReadSceneryInfo(root, info);
    for (const ::description& text : info.descriptions_ml)
    {
        if (text.language == language)
        {
            display_name = text.name;
            country = text.country;
            region = text.region;
            description = text.text;
            break;
        }
    }
    // Covers both a missing language and a matching description without a name.
    if (display_name.GetLength() == 0)
    {
        display_name = name;
    }
    location = country;
    if (country.GetLength() > 0 && region.GetLength() > 0)
    {
        location.AppendChars(2, ", ");
    }
    location.Append(region);
    // A '#' in the description stands for a line break.
    for (uint64_t i = 0; i < description.GetLength(); ++i)
    {
        if (description[i] == u'#')
        {
            description[i] = u'\n';
        }
    }

    qzfile& file = *root.file;
    scenery_kind = 0;
    if (qztree_node* photo = file.FindChild(root.node, qzfile::GetNameId(qzstring("photoscene"))))
    {
        int32_t spheres = 0;
        for (qztree_node* sphere = file.FindChild(photo, qzfile::GetNameId(qzstring("sphere"))); sphere != nullptr;
             sphere = file.FindNextSibling(sphere))
        {
            ++spheres;
        }
        // A photoscene with one sphere, or none, counts as a single panorama.
        scenery_kind = spheres > 1 ? kMultiPanorama : kPanorama;
    }
    else
    {
        scenery_kind = kThreeD;
    }

    contest_bits = 0;
    contest_count = 0;
    // Ends at the first empty key, so used keys must stand without gaps from index 0. A definition
    // with limbo_contest (bit 3) and air_race (bit 4) gets contest_bits 0x18 and a count of 2.
    for (uint32_t bit = 0; bit < 8 && qzsceneryloader_ContestKeys[bit].GetLength() > 0; ++bit)
    {
        if (file.FindChild(root.node, qzfile::GetNameId(qzsceneryloader_ContestKeys[bit])) != nullptr)
        {
            contest_bits |= 1u << bit;
            ++contest_count;
        }
    }
}
