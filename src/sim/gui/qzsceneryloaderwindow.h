#pragma once
#include "core/memory/qzlist.h"
#include "core/strings/qzstring.h"
#include "gui/base/qzguiwindow.h"
#include "sim/gui/qzsceneryloader.h"

#include <string>
#include <vector>

class qzeasysceneryfolder;
class qzguidetailedlist;
class qzguieditbox;
class qzguilistbox;
class qzguiokcancelframe;
class qzguipicture;
class qzguipopup;
class qzguipulldownselector;
class qzguiradiogroup;
class qzguiselectorlist;

// The scenery picker ("Load Scenery"): folders on the left, the chosen folder's sceneries as thumbnails or as a
// sortable table in the middle, the chosen scenery's preview, contests and description on the right. Load puts
// the scenery at the front of the recently visited, saves both folder files and posts its loading. Built once
// with the simulator GUI, which owns it; render thread.
class qzsceneryloaderwindow : public qzguiwindow
{
public:
    static constexpr int kContestSlots = 7;

    // Scans the sceneries into data (whose folders and language the caller set) and builds the folders and
    // widgets; the pane comes from CreateFolderPane.
    qzsceneryloaderwindow(int32_t minWidth, int32_t minHeight, qzsceneryloader&& data);
    ~qzsceneryloaderwindow() override;

    // The window keeps the toolkit window's type name. Opening loads the sceneries' previews; closing lets them go.
    void Open() override;
    void Close() override;
    void OnChildEvent(qzguiobject* sender) override;
    void OnOK() override;
    void OnCancel() override;

    // One folder item per folder (hidden when empty, but for favourites and recent); selects the first.
    void CreateFolderPane();
    // The whole screen, or less 200 by 150 pixels on a screen larger than 1280 by 1024.
    void FitToScreen();
    // Sorts the current folder (never the recent one) by column 0-4 and direction, then rebuilds the views.
    void Sort(int column, int direction);
    void RebuildList();
    // Lets the sceneries' previews go, with the large preview's texture.
    void ReleasePreviews();
    void RestoreSelection();
    void ShowSelected();
    // What the info box shows: the description, or without one the scenery's name and location.
    static qzstring InfoText(const qzsceneryentry& entry);
    // The load command for the selected scenery; false when nothing is selected or the queue had no room.
    bool PostLoad();

    // Opening from a menu names the loaded scenery first.
    void SetRememberedName(const qzstring& name) { m_Remembered = name; }

    qzsceneryloader& GetData() { return m_Data; }

    const qzlist<qzsceneryentry*>& GetDisplayList() const { return m_Display; }

    qzsceneryentry* GetSelected() const { return m_Selected; }

    qzsceneryfolder* GetCurrentFolder() const { return m_Current; }

    const qzlist<qzeasysceneryfolder*>& GetFolderItems() const { return m_FolderItems; }

    qzguiokcancelframe* GetButtons() const { return m_Buttons; }

    qzguidetailedlist* GetDetails() const { return m_Details; }

    qzguiselectorlist* GetThumbnails() const { return m_Thumbs; }

    qzguiradiogroup* GetDisplayMode() const { return m_DisplayMode; }

    qzguipopup* GetFavoritesPopup() const { return m_Popup; }

    qzguipulldownselector* GetAddFavorite() const { return m_AddFavorite; }

    qzguipulldownselector* GetRemoveFavorite() const { return m_RemoveFavorite; }

    qzguipicture* GetPreviewPicture() const { return m_Preview; }

    qzguipicture* GetContestIcon(int slot) const { return m_ContestIcons[slot]; }

    qzguieditbox* GetDescriptionBox() const { return m_Description; }

    qzguilistbox* GetSortBox() const { return m_SortBox; }

private:
    int32_t m_WantedMinWidth = 0; // the smallest size asked at build; a smaller screen lowers it while open
    int32_t m_WantedMinHeight = 0;
    int32_t m_PreviewSize = 256; // pixels, square
    void AddListEntry(qzsceneryentry* entry);
    void BindEntryMouse(qzguiitem* item);
    void ApplyDisplayMode();
    void ChooseFolder(qzeasysceneryfolder* item);
    void LogLayout(); // under the test switch

    qzsceneryloader m_Data;
    qzlist<qzeasysceneryfolder*> m_FolderItems; // children of the folder list
    qzsceneryfolder* m_Current = nullptr;
    qzlist<qzsceneryentry*> m_Display; // row i and thumbnail i show entry i
    qzsceneryentry* m_Selected = nullptr;
    qzstring m_Remembered;
    std::vector<std::string> m_LoggedLayout;

    qzguiokcancelframe* m_Buttons = nullptr;
    qzguipicture* m_Preview = nullptr;
    qzguipicture* m_ContestIcons[kContestSlots] = {};
    qzguieditbox* m_Description = nullptr;
    qzguiselectorlist* m_FolderList = nullptr;
    qzguilistbox* m_SortBox = nullptr;
    qzguiradiogroup* m_DisplayMode = nullptr;
    qzguidetailedlist* m_Details = nullptr;
    qzguiframe* m_ThumbBox = nullptr;
    qzguiselectorlist* m_Thumbs = nullptr;
    qzguipopup* m_Popup = nullptr;
    qzguipulldownselector* m_AddFavorite = nullptr;
    qzguipulldownselector* m_RemoveFavorite = nullptr;
};

// The comparison of the sort: negative when a goes first; factor +1 or -1. Column 0 name and 1 location without
// ASCII case, 2 kind (user bit left out), 3 contests, 4 flight time, larger first.
int qzsceneryloader_CompareEntries(const qzsceneryentry* a, const qzsceneryentry* b, int column, int factor);
// The Type, Contests and Time texts of a row.
qzstring qzsceneryloader_TypeText(const qzsceneryentry& entry);
qzstring qzsceneryloader_ContestText(const qzsceneryentry& entry);
qzstring qzsceneryloader_TimeText(const qzsceneryentry& entry);
// Contest icon sizes in pixels: beside the preview, and on a thumbnail.
int qzsceneryloader_PreviewContestSize(int32_t contestCount);
int qzsceneryloader_ThumbnailContestSize(int32_t contestCount);

// The simulator GUI's hooks: the program's picker from the user's folders, language and flight times, and its
// folder pane (built into the picker; no window of its own, so null).
qzguiwindow* qzsceneryloader_CreateWindow(int32_t minWidth, int32_t minHeight);
qzguiwindow* qzsceneryloader_CreateFolderWindow();
// The menus' opening: the picker remembers the loaded scenery's name, then opens; nothing before the build.
void qzsceneryloader_OpenWithScenery(const qzstring& scenery);
// What the load command calls with the scenery's name: qzsim::LoadScenery unless a test puts its own (null
// restores it).
void qzsceneryloader_SetLoadFunction(bool (*load)(const qzstring& name));
