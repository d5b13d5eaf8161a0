/*
 * Saves, loads and deletes a pilot's recordings, with GetRecordingPath as the common gate that
 * turns a given name or path into a path in the recordings folder, or into an empty string that
 * stops the operation. Loading is deferred: PostLoadRecording parks the name by slot and posts
 * LoadPending, which resolves it later and hands it to the pilot. Saving gathers the recorder's
 * data and the current settings into one info record and writes that.
 */
#include "sim/qzsim_recordings.h"

#include "core/sys/qzsysdebug.h"
#include "core/sys/qzsysfile.h"
#include "sim/model_recording_info.h"
#include "sim/qzscenemodel_recording.h"
#include "sim/qzsim_commands.h"
#include "sim/qzsim_loadmodel.h"
#include "sim/qzsim_players.h"
#include "sim/qzsim_userfolders.h"
#include "sim/qzsimplayer.h"
#include "sim/settings/qzsettings_simulator.h"
#include "sim/settings/qzsim_settings.h"
#include "world/qzscenery.h"
#include "world/qzsim_scenery.h"

namespace
{
constexpr char kRecordingsModule[] = "sim";
const qzstring kExtension(".trf");

// The file names a posted load waits with, one per pilot slot.
qzstring s_PendingLoad[2];

bool EndsWithExtension(const qzstring& name)
{
    const uint64_t n = kExtension.GetLength();
    // The extension alone does not count as a name: ".trf" has length 4 and fails, while "a.trf"
    // has 5 and compares its characters 1 to 4. The test also keeps the unsigned subtraction below
    // from wrapping.
    if (name.GetLength() <= n)
    {
        return false;
    }
    qzstring tail;
    name.GetSubstring(name.GetLength() - n, name.GetLength() - 1, tail);
    return tail.CompareNoCase(kExtension) == 0;
}

void LoadPending(void* context, double)
{
    qzsimplayer* pilot = static_cast<qzsimplayer*>(context);
    const int32_t slot = pilot->GetSlot();
    // The load goes ahead only if this pilot is still the one registered for its slot when the
    // posted call runs. The range test comes first because the slot indexes the two pending names.
    if (slot < 0 || slot > 1 || qzsim::GetPlayer(slot) != pilot)
    {
        return;
    }
    const qzstring path = qzsim::GetRecordingPath(s_PendingLoad[slot]);
    if (!path.IsEmpty())
    {
        pilot->LoadRecording(path);
    }
}
} // namespace

namespace qzsim
{
qzstring FormatLocalTime(const char* format, std::time_t when)
{
    std::tm local{};
    char text[128] = {};
    // strftime returns 0 when the text and its terminator do not fit the buffer, whose content is
    // then unspecified, so an empty string is returned instead.
    if (localtime_r(&when, &local) == nullptr || std::strftime(text, sizeof(text), format, &local) == 0)
    {
        return qzstring();
    }
    return qzstring::ConstructFromChars(sizeof(text), text);
}

qzstring GetRecordingPath(const qzstring& fileName)
{
    qzstring name = fileName;
    const qzstring folder = GetUserRecordingsFolder();
    // A path into the recordings folder names its file.
    if (!folder.IsEmpty() && name.GetLength() > folder.GetLength() && name.CompareN(folder, folder.GetLength()) == 0)
    {
        // The prefix is cut by length alone and the name is joined on again below without a
        // separator, so the folder string has to end with its own.
        name = name.SubstringFrom(folder.GetLength());
    }
    if (!IsPlainName(name) || !EndsWithExtension(name))
    {
        qzsysdebug::Debug(true, kRecordingsModule,
                          "recording name '%s' refused: not one .trf file of the recordings folder\n", fileName);
        return qzstring();
    }
    return folder.Concat(name);
}

void PostLoadRecording(int32_t slot, const qzstring& fileName)
{
    qzsimplayer* pilot = GetPlayer(slot);
    if (pilot == nullptr)
    {
        return;
    }
    // The name waits here because the posted call carries only the pilot. A second post for the
    // slot before the first has run replaces the name, and both calls then load the later one.
    s_PendingLoad[slot] = fileName;
    PostCall(&LoadPending, pilot, 0.0);
}

bool SaveRecording(qzsimplayer& pilot, const qzstring& fileName, const qzstring& description)
{
    qzscenemodel_recording* recorder = pilot.GetRecorder();
    if (recorder == nullptr)
    {
        return false;
    }
    // Saving ends the recorder's take; a running recording would be cut off and lost.
    if (recorder->recording_started)
    {
        qzsysdebug::Debug(true, kRecordingsModule, "recording '%s' not saved: a recording is running\n", fileName);
        return false;
    }
    qzstring name = fileName;
    // "loop" becomes "loop.trf", while "loop.TRF" stays as it is because the comparison ignores
    // case.
    if (!EndsWithExtension(name))
    {
        name = name.Concat(kExtension);
    }
    const qzstring path = GetRecordingPath(name);
    if (path.IsEmpty())
    {
        return false;
    }
    // The take ends at its last sample, not at the moment of saving; this must be set before the
    // info record copies it below.
    recorder->end_time = recorder->last_sample_time;
    recorder->recording_started = false;
    const qzsettings_simulator& settings = GetSettings();
    const qzsettings_model& model = settings.GetModelSettings(pilot.GetSlot());
    model_recording_info info;
    info.model_base = model.model;
    info.model = model.model_config;
    info.paint_scheme = model.model_paint;
    info.display_name = model.model_display;
    info.size_scaling = recorder->size_scaling;
    info.scenery = settings.scenery;
    if (const qzscenery* scenery = GetScenery())
    {
        info.scenery_display_name = qzscenery::GetDisplayName(*scenery, qzstring());
    }
    info.description = description;
    // One clock reading feeds both texts, so they name the same moment: 14:07:09 ends the first as
    // "14:07" and the second as "140709".
    const std::time_t now = std::time(nullptr);
    info.date = FormatLocalTime("%d.%m.%Y, %H:%M", now);
    info.cdate = FormatLocalTime("%Y%m%d-%H%M%S", now);
    info.record_time_begin = recorder->start_time;
    info.record_time_end = recorder->end_time;
    info.record_data.Resize(recorder->recording.GetLength());
    // An empty recording skips the copy, as its buffers may have no storage, but is still passed
    // on to be saved.
    if (recorder->recording.GetLength() > 0)
    {
        std::memcpy(info.record_data.data, recorder->recording.GetData(), recorder->recording.GetLength());
    }
    return qzscenemodel_recording::Save(info, path);
}

bool DeleteFile(const qzstring& path)
{
    // The deletion uses the checked path, so a bare file name and a full path into the folder
    // reach the same file.
    const qzstring checked = GetRecordingPath(path);
    if (checked.IsEmpty())
    {
        return false;
    }
    if (!qzsysfile_DeleteFile(checked))
    {
        qzsysdebug::Debug(true, kRecordingsModule, "recording '%s' could not be deleted\n", checked);
        return false;
    }
    return true;
}
} // namespace qzsim
