/*
 * Builds the picker's record of one aircraft from the files in its folder and turns the current
 * selection into model settings. FindConfigurations fills the configuration names and infos;
 * LoadPaintSchemes fills schemes, previews and display names, adding one element to each per
 * scheme, so that one index serves the parallel lists. The two selections are plain indexes into
 * these lists and a refill does not touch them, so the Select methods belong after the loading.
 * Code that reads a selection checks the index against the list first.
 */
#include "sim/gui/qzmodelentry.h"

#include "core/strings/qzlocalizedtext.h"
#include "core/strings/qzstring_path.h"
#include "core/strings/qzstring_u8.h"
#include "core/sys/qzsysdebug.h"
#include "core/sys/qzsysfile.h"
#include "file/qz2file.h"
#include "gui/widgets/qzguipicture.h"
#include "renderer/qzrenderer.h"
#include "sim/qzsim_modifiedmodel.h"
#include "sim/settings/qzflighttimes.h"
#include "sim/settings/qzmodel_paintscheme.h"
#include "sim/settings/qzsettings_model.h"
#include "xgl/textures/qztexture_file.h"
#include "xgl/textures/qztexturecache.h"

#include <initializer_list>

namespace
{
constexpr char kEntryModule[] = "ve5_gui_modelloader";

QZ_LOCALIZED_TEXT(s_StandardText, "ve5_gui_modelloader", "StandardText", "(Standard)");

const qzstring_path kPlaceholder("menu/nomodelpreview.png");

// Uploads of one model's previews go through one staging bracket of the current renderer, when there is one.
class staging_bracket
{
public:
    staging_bracket()
        : m_Renderer(qzrenderer::GetCurrent())
    {
        if (m_Renderer != nullptr)
        {
            // The handle and the renderer are kept so that the destructor ends the bracket on the
            // same pair that began it, even if the current renderer has changed since.
            m_Handle = m_Renderer->GetSharedObject();
            m_Renderer->gl_StagingBuffersBegin(m_Handle);
        }
    }

    // A copy would end the same bracket a second time.
    staging_bracket(const staging_bracket&) = delete;
    staging_bracket& operator=(const staging_bracket&) = delete;

    ~staging_bracket()
    {
        if (m_Renderer != nullptr)
        {
            m_Renderer->gl_StagingBuffersEnd(m_Handle);
        }
    }

private:
    qzrenderer* m_Renderer = nullptr;
    void* m_Handle = nullptr;
};

qzstring_path PathOf(const qzstring& text)
{
    return qzstring_path::ConstructFromString(text);
}
} // namespace

void qzmodelloader_Log(const char* format)
{
    qzsysdebug::Debug(false, kEntryModule, qzstring_view::FromCString(format));
}

void qzmodelloader_LogString(const char* format, const qzstring& text)
{
    qzsysdebug::Debug(false, kEntryModule, qzstring_view::FromCString(format), text);
}

qzmodelentry::qzmodelentry(const qzstring& baseFolder, const qzstring& folderName)
    : base_folder(baseFolder)
    , name(folderName)
{
}

void qzmodelentry::FindConfigurations()
{
    configuration_names.Clear();
    configuration_infos.Clear();
    // Clearing the infos destroys the object this points to, so it must not outlive them when the
    // search finds nothing.
    m_PrimaryInfo = nullptr;
    qzstring pattern = name;
    // The count is the literal's length without its terminator and has to change with the text. An
    // aircraft "fox" searches for "fox*.qzc".
    pattern.AppendChars(5, "*.qzc");
    qzstring folder = base_folder.Concat(name);
    folder.AppendChars(1, "/");
    // A name the modified-model store refuses has no such folder; "" + "/" would search the file system's root.
    qzstring modified = qzsim::GetModifiedModelFolder(name);
    if (modified.GetLength() > 0)
    {
        modified.AppendChars(1, "/");
    }
    // The order matters: a name present in both folders is listed twice, and SelectConfiguration
    // then finds the one from the aircraft's own folder.
    for (const qzstring& searched : {folder, modified})
    {
        if (searched.GetLength() == 0)
        {
            continue;
        }
        qzlist<qzstring_u8> files;
        qzsysfile_ListFiles(files, PathOf(searched), PathOf(pattern), false, true);
        for (const qzstring_u8& file : files)
        {
            // The name goes in without its extension, since AddConfiguration appends ".qzc"
            // itself.
            AddConfiguration(searched, qzstring::ConstructFromBytes(file));
        }
    }
    if (!configuration_infos.IsEmpty())
    {
        m_PrimaryInfo = configuration_infos[0].get();
    }
}

void qzmodelentry::AddConfiguration(const qzstring& folder, const qzstring& file)
{
    qzstring path = folder.Concat(file);
    path.AppendChars(4, ".qzc");
    const qzstring_path filePath = PathOf(path);
    // A file without data is passed over silently; only one that has data but yields no usable
    // record is logged below.
    if (qzsysfile_GetFileSize(filePath) <= 0)
    {
        return;
    }
    auto info = std::make_unique<modelinformation>();
    modelinformation::Load(*info, filePath);
    // The record itself tells whether the load worked: a mass of zero or an empty display name
    // means the configuration cannot be offered.
    if (info->m_Mass != 0.0 && info->m_DisplayName.GetLength() > 0)
    {
        AppendConfiguration(file, std::move(info));
    }
    else
    {
        qzsysdebug::Debug(true, kEntryModule, "(model qzc '%s' is invalid)\n", path);
    }
}

void qzmodelentry::AppendConfiguration(const qzstring& file, std::unique_ptr<modelinformation> info)
{
    configuration_names.PushBack(file);
    configuration_infos.PushBack(std::move(info));
    // Taken from index 0 each time, so a second or third configuration leaves the primary info as
    // it was. The pointer survives growth of the list because the list holds owning pointers and
    // the infos themselves do not move.
    m_PrimaryInfo = configuration_infos[0].get();
}

void qzmodelentry::LoadPaintSchemes()
{
    // Declared first, so it is destroyed after the other locals and stays open for every texture
    // load below.
    staging_bracket bracket;
    paint_scheme_names.Clear();
    paint_scheme_display_names.Clear();
    previews.Clear();

    qzstring folder = base_folder.Concat(name);
    folder.AppendChars(1, "/");
    // The standard scheme has the empty name and index 0, which is also where SelectPaintScheme
    // lands when it finds no match.
    paint_scheme_names.PushBack(qzstring());
    paint_scheme_display_names.PushBack(s_StandardText.GetText());
    qzstring bmp = folder;
    bmp.AppendChars(11, "preview.bmp");
    qzstring ttx = folder;
    ttx.AppendChars(11, "preview.ttx");
    // With neither file there, an empty reference still goes into the list to keep it parallel.
    // The placeholder picture is used only when a file exists but does not load.
    if (qzsysfile_GetFileSize(PathOf(bmp)) < 0 && qzsysfile_GetFileSize(PathOf(ttx)) < 0)
    {
        qzsysdebug::Debug(false, kEntryModule, "WARNING:  no preview for stock model '%s' found\n", bmp);
        previews.PushBack(qztexture_ref());
    }
    else
    {
        qztexture_ref preview = qztexturecache::LoadTexture(PathOf(bmp), qzguipicture::GetPreviewLoadOptions());
        if (preview.IsEmpty())
        {
            qzsysdebug::Debug(true, kEntryModule, "failed to load preview for stock model '%s'\n", bmp);
            preview = qztexturecache::LoadTexture(kPlaceholder, qzguipicture::GetPreviewLoadOptions());
        }
        previews.PushBack(std::move(preview));
    }

    qzstring pattern = folder;
    pattern.AppendChars(1, "*");
    qzlist<qzstring_path> schemes;
    qzsysfile_ListFolders(schemes, PathOf(pattern));
    for (const qzstring_path& schemePath : schemes)
    {
        const qzstring scheme = schemePath.ToString();
        qzstring schemeFolder = folder.Concat(scheme);
        schemeFolder.AppendChars(1, "/");
        qzstring schemePreview = schemeFolder;
        schemePreview.AppendChars(11, "preview.bmp");
        qzstring description = schemeFolder.Concat(scheme);
        description.AppendChars(4, ".tps");
        // Skipping has to happen before the first PushBack, or the three lists would drift apart.
        // For a sub-folder "red" the files looked for are "red/preview.bmp" and "red/red.tps";
        // either one is enough to list the scheme.
        if (qzsysfile_GetFileSize(PathOf(schemePreview)) < 0 && qzsysfile_GetFileSize(PathOf(description)) < 0)
        {
            qzsysdebug::Debug(false, kEntryModule,
                              "WARNING: aircraft folder '%s' contains a subfolder '%s' without preview or info file\n",
                              name, scheme);
            continue;
        }
        paint_scheme_names.PushBack(scheme);
        qzstring_path found;
        // Only the yes or no counts here; the load goes by the original path. A scheme listed for
        // its .tps alone gets the placeholder.
        if (qztexture_ResolveFileName(PathOf(schemePreview), found))
        {
            previews.PushBack(
                qztexturecache::LoadTexture(PathOf(schemePreview), qzguipicture::GetPreviewLoadOptions()));
        }
        else
        {
            previews.PushBack(qztexturecache::LoadTexture(kPlaceholder, qzguipicture::GetPreviewLoadOptions()));
            qzsysdebug::Debug(false, kEntryModule, "WARNING:  no preview for paintscheme '%s' found\n", scheme);
        }
        qzmodel_paintscheme record;
        qz2file reader;
        // Without a readable description the folder name doubles as the display name.
        if (reader.LoadFile(PathOf(description), {&qzmodel_paintscheme::GetType(), &record}))
        {
            paint_scheme_display_names.PushBack(record.name);
        }
        else
        {
            paint_scheme_display_names.PushBack(scheme);
        }
    }
}

// The extra bits are added, not or-ed, so they must not be set in the flags already: 0x3 + 0x200
// gives 0x203, but 0x200 + 0x200 would carry into 0x400. Without primary info the extra bits are
// dropped too.
int32_t qzmodelentry::GetCategoryBits() const
{
    return m_PrimaryInfo != nullptr ? int32_t(m_PrimaryInfo->m_Flags) + extra_category_bits : 0;
}

double qzmodelentry::GetFlightTime(const qzflighttimes* times) const
{
    if (times == nullptr)
    {
        return 0.0;
    }
    qzstring lowered = name;
    for (uint64_t i = 0; i < lowered.GetLength(); ++i)
    {
        // Only the 26 ASCII capitals change, 32 being their distance to the small letters, so
        // "Fox-2" becomes "fox-2" and an accented capital stays. The comparison below is exact, so
        // the table must hold names lowered the same way.
        if (lowered[i] >= u'A' && lowered[i] <= u'Z')
        {
            lowered[i] = char16_t(lowered[i] + 32);
        }
    }
    for (const qzflighttime& entry : times->flight_times)
    {
        if (entry.name == lowered)
        {
            return entry.flight_time;
        }
    }
    return 0.0;
}

void qzmodelentry::ReleasePreviews()
{
    for (qztexture_ref& preview : previews)
    {
        // The element is emptied, not removed, so GetSelectedPreview still passes its range check
        // and returns an empty reference without logging.
        preview = qztexture_ref();
    }
}

// The result refers into the previews list, so it must not be kept across a LoadPaintSchemes,
// which clears that list.
const qztexture_ref& qzmodelentry::GetSelectedPreview() const
{
    if (selected_paint_scheme >= paint_scheme_names.GetCount() || selected_paint_scheme >= previews.GetCount())
    {
        qzsysdebug::Debug(false, kEntryModule, "WARNING:  SelectedPaintScheme out of range\n");
        return qztexture_ref::GetEmpty();
    }
    return previews[selected_paint_scheme];
}

void qzmodelentry::SelectConfiguration(const qzstring& configuration)
{
    // Set before the search so that an unknown name falls back to the first entry. On an empty
    // list 0 is itself out of range, which GetSelectedConfiguration answers with an empty string.
    selected_configuration = 0;
    for (uint64_t i = 0; i < configuration_names.GetCount(); ++i)
    {
        if (configuration_names[i] == configuration)
        {
            selected_configuration = uint32_t(i);
            return;
        }
    }
}

void qzmodelentry::SelectPaintScheme(const qzstring& scheme)
{
    selected_paint_scheme = 0;
    for (uint64_t i = 0; i < paint_scheme_names.GetCount(); ++i)
    {
        if (paint_scheme_names[i] == scheme)
        {
            selected_paint_scheme = uint32_t(i);
            return;
        }
    }
}

qzstring qzmodelentry::GetSelectedConfiguration() const
{
    return selected_configuration < configuration_names.GetCount() ? configuration_names[selected_configuration]
                                                                   : qzstring();
}

qzstring qzmodelentry::GetSelectedPaintScheme() const
{
    return selected_paint_scheme < paint_scheme_names.GetCount() ? paint_scheme_names[selected_paint_scheme]
                                                                 : qzstring();
}

qzsettings_model qzmodelentry::FillModelSettings() const
{
    qzsettings_model settings;
    settings.model_path = base_folder;
    settings.model = name;
    settings.model_geometry = name;
    if (selected_configuration < configuration_names.GetCount())
    {
        settings.model_config = configuration_names[selected_configuration];
    }
    else
    {
        qzmodelloader_Log("SelectedConfiguration out of range\n");
    }
    // An empty paint name can mean the standard scheme or an index out of range; only the log line
    // tells them apart.
    if (selected_paint_scheme < paint_scheme_names.GetCount())
    {
        settings.model_paint = paint_scheme_names[selected_paint_scheme];
    }
    else
    {
        qzmodelloader_Log("SelectedPaintScheme out of range\n");
    }
    // Names and infos are checked separately, so one bad configuration index logs the same line
    // twice.
    if (selected_configuration < configuration_infos.GetCount())
    {
        settings.model_display = configuration_infos[selected_configuration]->m_DisplayName;
    }
    else
    {
        qzmodelloader_Log("SelectedConfiguration out of range\n");
    }
    return settings;
}
