#pragma once
#include "core/memory/qzlist.h"
#include "core/strings/qzstring.h"
#include "gui/base/qzguiwindow.h"

#include <cstdint>
#include <string>
#include <vector>

class qzguibutton;
class qzguidetailedlist;
class qzguieditbox;
class qzguiframe;
class qzguiframebox;
class qzguiitem;
class qzguilistbox;
class qzguiokcancelframe;
class qzguipicture;
class qzguipopup;
class qzguiradiogroup;
class qzguiselectorlist;
class qzeasymodelfolder;
class qzflighttimes;
class qzguitext;
class qzmodelentry;
class qzmodelfolder;
class qzmodelloader;
class qztexture;
template <class T> class qzguislider;

// The in-flight aircraft picker: the installed models of the chosen folder as a table of details or a grid of
// thumbnails, sortable, with the selected model's preview, paint schemes, configurations, description and the three
// scaling sliders; Load writes the choice into the pilot's model settings, stores the scaling and posts the load.
// Built once with the in-flight GUI (which adds the folders), opened and closed many times. Owns the model list and
// the folders through its loader data. Render thread, inside the GUI update.
class qzmodelloaderwindow : public qzguiwindow
{
public:
    static constexpr int32_t kPaintPictures = 32;     // over the preview
    static constexpr int32_t kThumbnailPictures = 31; // over a thumbnail, after its own first preview
    static constexpr int32_t kColumnCount = 6;

    // The details table's columns, which are also the sort keys.
    enum column : int32_t
    {
        kName,
        kType,
        kSpan,
        kMass,
        kScale,
        kTime,
    };

    // minWidth × minHeight: the smallest the window may become (the shell's smallest window).
    qzmodelloaderwindow(int32_t minWidth, int32_t minHeight);
    ~qzmodelloaderwindow() override;

    // Fits itself to the screen unless maximised, reads every model's configurations and schemes again, selects the
    // pilot's aircraft, refills never-flown and shows the current folder sorted.
    void Open() override;
    // The favourites pop-up closes with the window, and the previews go until the next Open.
    void Close() override;
    // The changes of the root (screen size), the lists, sliders, display mode, pop-up entries and folder entries.
    void OnChildEvent(qzguiobject* sender) override;
    // Load (or a double click on a model): the choice goes to the recent folder, then the window closes.
    void OnOK() override;
    // Cancel and the close button close the window.
    void OnCancel() override;
    // Keys the picker does not use stay with it rather than reaching the flight.
    int OnKeyDown(int key, int modifiers, int character) override;

    // 0 pilot 1, 1 pilot 2; set before opening.
    void SetPilot(int32_t pilot) { m_Pilot = pilot; }

    int32_t GetPilot() const { return m_Pilot; }

    // The bound halves of Load and Cancel, which run after the window's own handler of 46 and 47: Load stores the
    // choice and the scaling, posts the aircraft load and saves both folder files; Cancel saves them.
    void AfterLoad();
    void AfterCancel();

    // The folder entries' owner (the folder pane) adds them here, parallel to the loader's folders.
    qzguiselectorlist* GetFolderList() const { return m_FolderList; }

    qzlist<qzeasymodelfolder*>& GetFolderEntries() { return m_FolderEntries; }

    qzmodelloader& GetLoader() { return *m_Loader; }

    qzmodelfolder* GetCurrentFolder() const;

    qzmodelentry* GetSelected() const { return m_Selected; }

    const qzlist<qzmodelentry*>& GetVisible() const { return m_Visible; }

    // Makes the folder current, sorted, with its first model shown; a folder already current changes nothing.
    void ChooseFolder(qzmodelfolder* folder);
    // Sorts the current folder by the details list's column and direction and rebuilds both views.
    void SortCurrentFolder();
    // The views anew from the current folder: a row and a thumbnail per model, in folder order.
    void RebuildViews();
    // The pilot's aircraft selected in the shown view when the folder lists it; Load disabled without a selection.
    void RestoreSelection();
    // The selected model's configurations, schemes, description, preview and sliders.
    void ShowSelected();
    // The scaling sliders' ranges and values for the selected model, then the labels.
    void UpdateScaling();
    void UpdateScalingLabels();
    void FitToScreen();
    // The paint and configuration boxes, and their column, as wide as the longest name of any model needs.
    void FitListWidths();
    // The configuration list's text for a model's configuration: the first one carries "(Standard)".
    static qzstring ConfigurationText(const qzmodelentry& entry, uint64_t index);

    // The parts the tests and the folder pane reach.
    qzguidetailedlist* GetDetailsList() const { return m_Details; }

    qzguiselectorlist* GetThumbnailList() const { return m_Thumbnails; }

    qzguiframe* GetThumbnailBox() const { return m_ThumbnailBox; }

    qzguilistbox* GetSortList() const { return m_SortList; }

    qzguiradiogroup* GetDisplayMode() const { return m_DisplayMode; }

    qzguilistbox* GetConfigurationList() const { return m_ConfigurationList; }

    qzguilistbox* GetPaintSchemeList() const { return m_PaintSchemeList; }

    qzguieditbox* GetDescription() const { return m_Description; }

    qzguiframebox* GetStallBox() const { return m_StallBox; }

    qzguipicture* GetPreview() const { return m_Preview; }

    qzguipicture* GetPaintPicture(int32_t index) const { return m_PaintPictures[index]; }

    qzguiframe* GetPreviewFrame() const { return m_PreviewFrame; }

    qzguislider<double>* GetSizeSlider() const { return m_SizeSlider; }

    qzguislider<double>* GetMassSlider() const { return m_MassSlider; }

    qzguislider<double>* GetStallSlider() const { return m_StallSlider; }

    qzguitext* GetSizeLabel() const { return m_SizeLabel; }

    qzguitext* GetMassLabel() const { return m_MassLabel; }

    qzguipopup* GetFavoritesPopup() const { return m_Popup; }

    qzguiitem* GetAddFavoriteEntry() const { return m_AddFavorite; }

    qzguiitem* GetRemoveFavoriteEntry() const { return m_RemoveFavorite; }

    qzguibutton* GetLoadButton() const;

    qzguiokcancelframe* GetButtonRow() const { return m_Buttons; }

    // The texts of a model's details row and labels, from its category bits and primary information.
    static qzstring FormatType(int32_t categoryBits);
    static qzstring FormatSpan(double span); // m
    static qzstring FormatMass(double mass); // kg
    static qzstring FormatScale(double scale);
    static qzstring FormatTime(double seconds);
    static qzstring FormatName(const qzstring& displayName, int32_t categoryBits);
    // The label after the size (mass) prefix: span × size; mass × size³ × massFactor.
    static qzstring FormatSizeLabel(double span, double size);
    static qzstring FormatMassLabel(double mass, double size, double massFactor);
    // The window's natural size on a screen of that size.
    static void FitSize(int32_t screenWidth, int32_t screenHeight, int32_t& width, int32_t& height);
    // The size and mass sliders' range: a helicopter's 0.75 to 1.5, any other 0.5 to 2.
    static void GetScalingRange(int32_t categoryBits, double& minimum, double& maximum);
    // Which previews go on the small pictures: in scheme order, skipping those that are the selected texture, at
    // most limit; answers how many were written into chosen.
    static int32_t ChooseSmallPreviews(const qztexture* const* previews, int32_t count, const qztexture* selected,
                                       int32_t limit, int32_t* chosen);
    // The scaling-table key: the model's folder name, "/", its selected configuration; empty without a model.
    static qzstring GetScalingKey(const qzmodelentry* entry);

private:
    int32_t m_WantedMinWidth = 0; // the smallest size asked at build; a smaller screen lowers it while open
    int32_t m_WantedMinHeight = 0;
    int32_t m_PreviewSize = 256; // pixels, square
    void Build(int32_t minWidth, int32_t minHeight);
    void BuildLeftColumn();
    void BuildMiddleColumn();
    void BuildRightColumn();
    qzguislider<double>* MakeSlider(qzguiframe& box, int scaleMode);
    static void ApplySliderRange(qzguislider<double>& slider, double minimum, double maximum, const qzstring& low,
                                 const qzstring& high);
    void AddListEntry(qzmodelentry* entry);
    // The chosen aircraft's row and thumbnail show its selected configuration's size and mass.
    void ShowSelectedFigures();
    static qzstring ThumbnailCaption(const qzstring& displayName, const qzstring& scale, const qzstring& span,
                                     const qzstring& mass);
    void SelectVisible(int32_t index);
    void ApplyDisplayMode();
    void ShowDescription();
    void ShowPreview();
    void SyncConfiguration();
    void SyncPaintScheme();
    // Lets the models' previews go, with the large preview's and the scheme pictures' textures.
    void ReleasePreviews();
    // Under the test switch, four times a second: the shown rows (or thumbnails) with their models' display names and
    // the Load button, in window pixels, logged when they changed, so that a smoke test knows where to click.
    void LogLayout();
    // The pilot's aircraft: its folder and base folder equal the pilot's model settings.
    bool IsPilotsAircraft(const qzmodelentry& entry) const;
    void SetLoadEnabled(bool enabled);

    qzmodelloader* m_Loader = nullptr;          // owned: models and folders
    qzlist<qzeasymodelfolder*> m_FolderEntries; // not owned: the folder pane's entries, parallel to the folders
    qzmodelentry* m_Selected = nullptr;         // one of the loader's models
    int32_t m_Pilot = 0;
    qzlist<qzmodelentry*> m_Visible; // row i and thumbnail i show entry i
    std::vector<std::string> m_LoggedLayout;

    qzguiframe* m_LeftColumn = nullptr; // every widget below is a child in the window's tree
    qzguiframe* m_PreviewFrame = nullptr;
    qzguipicture* m_Background = nullptr;
    qzguipicture* m_Preview = nullptr;
    qzguipicture* m_PaintPictures[kPaintPictures] = {};
    qzguiframebox* m_PaintSchemeBox = nullptr;
    qzguilistbox* m_PaintSchemeList = nullptr;
    qzguiframebox* m_ConfigurationBox = nullptr;
    qzguilistbox* m_ConfigurationList = nullptr;
    qzguiframebox* m_ScalingBox = nullptr;
    qzguitext* m_SizeLabel = nullptr;
    qzguitext* m_MassLabel = nullptr;
    qzguislider<double>* m_SizeSlider = nullptr;
    qzguislider<double>* m_MassSlider = nullptr;
    qzguiframebox* m_StallBox = nullptr;
    qzguislider<double>* m_StallSlider = nullptr;
    qzguiframebox* m_InformationBox = nullptr;
    qzguieditbox* m_Description = nullptr;
    qzguiframe* m_MiddleColumn = nullptr;
    qzguiframe* m_FolderBox = nullptr;
    qzguiselectorlist* m_FolderList = nullptr;
    qzguilistbox* m_SortList = nullptr;
    qzlist<qzguiitem*> m_SortEntries;         // the six entries of the sort list, in column order
    qzguiradiogroup* m_DisplayMode = nullptr; // owned here: the group itself is not in the tree
    qzguipopup* m_Popup = nullptr;
    qzguiitem* m_AddFavorite = nullptr;
    qzguiitem* m_RemoveFavorite = nullptr;
    qzguiframe* m_RightColumn = nullptr;
    qzguidetailedlist* m_Details = nullptr;
    qzguiframe* m_ThumbnailBox = nullptr;
    qzguiselectorlist* m_Thumbnails = nullptr;
    qzguiokcancelframe* m_Buttons = nullptr;
};

// The window under the names the in-flight GUI and the menus use.
qzguiwindow* qzmodelloader_CreateWindow(int32_t minWidth, int32_t minHeight);
void qzmodelloader_Open(qzmodelloaderwindow& window);
void qzmodelloader_Close(qzmodelloaderwindow& window);
void qzmodelloader_OnEvent(qzmodelloaderwindow& window, qzguiobject* sender);
void qzmodelloader_OnOk(qzmodelloaderwindow& window);
void qzmodelloader_OnLoad(qzmodelloaderwindow& window);
void qzmodelloader_OnCancel(qzmodelloaderwindow& window);
void qzmodelloader_Destroy(qzmodelloaderwindow* window);
// The open aircraft picker for a pilot (0 or 1): through the in-flight GUI's slot; nothing without one.
void qzmodelloader_OpenForPilot(int32_t pilot);
// The in-flight GUI's folder step: the standard kind folders, the favourites and recent files of configFolder and
// the never-flown folder, then the folder pane. Nothing for a window that is not the picker.
void qzmodelloader_AddFolders(qzguiwindow* window, const qzstring& configFolder);
// The aircraft flight-time table the picker's Time column and never-flown folder read (not owned; null: none).
void qzmodelloader_SetFlightTimes(const qzflighttimes* times);
