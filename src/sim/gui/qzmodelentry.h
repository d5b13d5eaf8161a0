#pragma once
#include "core/memory/qzlist.h"
#include "core/strings/qzstring.h"
#include "physics/model/modelinformation.h"
#include "xgl/textures/qztexture_ref.h"

#include <cstdint>
#include <memory>

class qzflighttimes;
class qzsettings_model;

// One installed aircraft as the aircraft picker knows it: its valid configurations, paint schemes with previews
// and display names, and the picker's selection. The picker's model list owns it; folders point to it. Render
// thread.
class qzmodelentry
{
public:
    static constexpr int32_t kUserModel = 0x200; // extra category bit of a model from the user folder

    qzmodelentry(const qzstring& baseFolder, const qzstring& folderName);
    qzmodelentry(const qzmodelentry&) = delete;
    qzmodelentry& operator=(const qzmodelentry&) = delete;

    // The valid configurations: base + name + "/" + name*.qzc in name order, then those of the modified-model
    // folder. The first becomes the primary info.
    void FindConfigurations();
    // Adds folder + file + ".qzc" when it has data, a mass and a display name (else logged as invalid).
    void AddConfiguration(const qzstring& folder, const qzstring& file);
    // Appends a loaded configuration; the first one becomes the primary info.
    void AppendConfiguration(const qzstring& file, std::unique_ptr<modelinformation> info);
    // The standard scheme and every sub-folder with a preview or a .tps, with previews and display names.
    void LoadPaintSchemes();
    // Lets the previews' textures go, the list staying parallel with every reference empty, until LoadPaintSchemes
    // loads them again: the picker holds none while it is closed.
    void ReleasePreviews();

    // The primary info's category value plus the extra bits; 0 without primary info.
    int32_t GetCategoryBits() const;
    // Seconds flown, from the aircraft table under the name with "A" to "Z" lowered; 0 without an entry.
    double GetFlightTime(const qzflighttimes* times) const;
    // The selected scheme's preview; the shared empty reference (logged) when the index is out of range.
    const qztexture_ref& GetSelectedPreview() const;

    // The index of the first configuration (scheme) of exactly that name, else 0.
    void SelectConfiguration(const qzstring& configuration);
    void SelectPaintScheme(const qzstring& scheme);
    // The names of the selection; empty when an index is out of range.
    qzstring GetSelectedConfiguration() const;
    qzstring GetSelectedPaintScheme() const;

    // The pilot's model settings for the selection; out-of-range indexes leave members empty (logged).
    qzsettings_model FillModelSettings() const;

    const modelinformation* GetPrimaryInfo() const { return m_PrimaryInfo; }

    // The selected configuration's info (its own size and mass); the primary info when the index is out of range.
    const modelinformation* GetSelectedInfo() const
    {
        return selected_configuration < configuration_infos.GetCount()
                   ? configuration_infos[selected_configuration].get()
                   : m_PrimaryInfo;
    }

    qzstring base_folder; // "/" at its end
    qzstring name;        // the aircraft folder's name
    qzlist<qzstring> configuration_names;
    qzlist<std::unique_ptr<modelinformation>> configuration_infos; // parallel to the names
    qzlist<qzstring> paint_scheme_names;                           // "" (standard) first
    qzlist<qztexture_ref> previews;                                // parallel; a reference may be empty
    qzlist<qzstring> paint_scheme_display_names;                   // parallel
    int32_t extra_category_bits = 0;
    uint32_t selected_configuration = 0;
    uint32_t selected_paint_scheme = 0;

private:
    const modelinformation* m_PrimaryInfo = nullptr; // the first configuration's info, kept across selections
};

// Log lines of the aircraft picker's module, without the error flag.
void qzmodelloader_Log(const char* format);
void qzmodelloader_LogString(const char* format, const qzstring& text);
