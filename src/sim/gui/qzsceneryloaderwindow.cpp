/*
 * Shows the picker window in which the user browses scenery folders, sorts and previews the
 * entries, and loads one. The constructor copies the search settings, builds the widgets and
 * scans; CreateFolderPane then fills the folder list, and Open fills the views from the current
 * folder. Widget events meet in OnChildEvent, which tells them apart by the object each connection
 * passes along. The table, the thumbnails and m_Display hold the same entries in the same order,
 * so a row index in either view is an index into m_Display. m_Selected is the chosen entry, while
 * m_Remembered keeps its name to find it again after a rebuild. Loading goes through the command
 * queue after the window has closed.
 */
#include "sim/gui/qzsceneryloaderwindow.h"

#include "core/strings/qzlocalizedtext.h"
#include "core/sys/qzsysdebug.h"
#include "core/threads/qzcommandqueue.h"
#include "gui/base/qzgui_formatduration.h"
#include "gui/base/qzgui_state.h"
#include "gui/base/qzgui_texturecache.h"
#include "gui/base/qzguiaction.h"
#include "gui/base/qzguitext.h"
#include "gui/base/qzguitimer.h"
#include "gui/dialogs/qzguiokcancelframe.h"
#include "gui/dialogs/qzguipopup.h"
#include "gui/dialogs/qzguipulldownselector.h"
#include "gui/widgets/qzguibutton.h"
#include "gui/widgets/qzguidetailedlist.h"
#include "gui/widgets/qzguieditbox.h"
#include "gui/widgets/qzguiframebox.h"
#include "gui/widgets/qzguiiconframe.h"
#include "gui/widgets/qzguilistbox.h"
#include "gui/widgets/qzguipicture.h"
#include "gui/widgets/qzguiradiobutton.h"
#include "gui/widgets/qzguiradiogroup.h"
#include "gui/widgets/qzguiselectablegroup.h"
#include "gui/widgets/qzguiselectorframe.h"
#include "gui/widgets/qzguiselectorlist.h"
#include "gui/widgets/qzguitable.h"
#include "gui/widgets/qzguiwhitebox.h"
#include "renderer/qzrenderer.h"
#include "sim/gui/qzeasysceneryfolder.h"
#include "sim/gui/qzguifilebox.h"
#include "sim/gui/qzpicker_context.h"
#include "sim/gui/qzsceneryfolder.h"
#include "sim/qzsim_commands.h"
#include "sim/qzsim_menucommands.h"
#include "sim/qzsim_testswitch.h"
#include "sim/qzsim_userfolders.h"

#include <string>
#include <utility>
#include <vector>

namespace
{
constexpr char kSceneryTexts[] = __FILE__;
qzlocalizedtext s_TitleText(kSceneryTexts, "qzsceneryloader", "SceneryLoaderTitle", u"Load Scenery");
qzlocalizedtext s_DataText(kSceneryTexts, "qzsceneryloader", "SceneryDataText", u"Scenery Info");
qzlocalizedtext s_LoadText(kSceneryTexts, "ve5_gui_sceneryloader", "LoadText", u"Load");
qzlocalizedtext s_DisplayTypeText(kSceneryTexts, "ve5_gui_sceneryloader", "DisplayTypeText", u"Display mode");
qzlocalizedtext s_ThumbsText(kSceneryTexts, "ve5_gui_sceneryloader", "DisplayThumbsText", u"Thumbnails");
qzlocalizedtext s_ListText(kSceneryTexts, "ve5_gui_sceneryloader", "DisplayListText", u"Details");
qzlocalizedtext s_SortByText(kSceneryTexts, "ve5_gui_sceneryloader", "SortByText", u"Sort by");
qzlocalizedtext s_AddFavoriteText(kSceneryTexts, "ve5_gui_sceneryloader", "AddToFavoritesText", u"Add to favorites");
qzlocalizedtext s_RemoveFavoriteText(kSceneryTexts, "ve5_gui_sceneryloader", "RemoveFromFavoritesText",
                                     u"Remove from favorites");
// The position in this array is the column number used throughout: the sort box, the details
// table, the widths below and the switch in qzsceneryloader_CompareEntries must keep the same
// order.
qzlocalizedtext s_ColumnTexts[5] = {
    {kSceneryTexts, "ve5_gui_sceneryloader", "none", u"Scenery name"},
    {kSceneryTexts, "ve5_gui_sceneryloader", "none", u"Location"},
    {kSceneryTexts, "ve5_gui_sceneryloader", "none", u"Type"},
    {kSceneryTexts, "ve5_gui_sceneryloader", "none", u"Contests"},
    {kSceneryTexts, "ve5_gui_sceneryloader", "none", u"Time"},
};
qzlocalizedtext s_Type4D(kSceneryTexts, "qzsceneryloader", "qzsceneryloader::SceneryFolderTypeName4D", u"4D");
qzlocalizedtext s_TypePano(kSceneryTexts, "qzsceneryloader", "qzsceneryloader::SceneryFolderTypeNamePano", u"Pano");
qzlocalizedtext s_TypeMulti(kSceneryTexts, "qzsceneryloader", "qzsceneryloader::SceneryFolderTypeNameMultiPano",
                            u"Multi");

constexpr int kSceneryColumnWidths[5] = {250, 270, 82, 112, 82};
constexpr qzvector4f kRowColour{0.0f, 0.0f, 0.0f, 1.0f};
const qzstring kFolderAtlas("menu/sceneryfolders.png");
const qzstring kContestAtlas("menu/contesticons.png");
constexpr int64_t kInfoLineLimit = 1000;
constexpr int64_t kInfoCharacterLimit = 1000000000;

// Under the test switch: where the thumbnails and the Load button stand, in window pixels from the top-left corner,
// logged whenever that changes while the picker is shown, so that a smoke test knows where to click.
constexpr int kSceneryLayoutLogEvent = 71; // reaches only bindings

// Builds one log line with the rectangle's y turned round to count from the top: on a screen 1080
// high, an item at y 100 with height 128 gives 1080 - 100 - 128 = 852. The text stands last, so
// spaces in a scenery name cannot shift the numbers before it.
std::string PickerRectLine(const char* kind, qzguiitem& item, const qzstring& text)
{
    const int32_t screenHeight = qzgui_Root != nullptr ? qzgui_Root->GetAbsoluteRect().height : 0;
    const qzguiarea& rect = item.GetAbsoluteRect();
    std::string line = std::string("picker ") + kind + " rect=" + std::to_string(rect.x) + " " +
                       std::to_string(screenHeight - rect.y - rect.height) + " " + std::to_string(rect.width) + " " +
                       std::to_string(rect.height) + " text=";
    for (uint64_t i = 0; i < text.GetLength(); ++i)
    {
        // Anything outside printable ASCII becomes '?', which keeps the line free of line breaks
        // and one character long per character of the text.
        line += text[i] >= 0x20 && text[i] < 0x80 ? static_cast<char>(text[i]) : '?';
    }
    return line;
}

// Set by qzsceneryloader_CreateWindow and cleared by the window's destructor; the free functions
// at the end do nothing to a picker while it is null.
qzsceneryloaderwindow* s_Window = nullptr; // the program's picker, built by the simulator GUI
// Read when the queued command runs, not when it is posted, so a function set in between is the
// one that gets called.
bool (*s_Load)(const qzstring& name) = &qzsim::LoadScenery;

// Gives the index of the group's anchor, or -1 for a missing list, a missing group or no anchor;
// callers test for index >= 0 before using it.
int SelectedRow(qzguiselectorlist* list)
{
    qzguiselectablegroup* group = list != nullptr ? list->GetGroup() : nullptr;
    return group != nullptr && group->GetAnchor() != nullptr ? group->GetAnchorIndex() : -1;
}

// An index out of range, such as the -1 from SelectedRow, leaves the selection as it is. Select is
// not preceded by a clear here; callers that replace a selection call ClearSelection first.
void SelectMember(qzguiselectablegroup* group, int index)
{
    if (group != nullptr && index >= 0 && uint64_t(index) < group->GetMembers().GetCount())
    {
        group->Select(group->GetMembers()[uint64_t(index)]);
    }
}
} // namespace

// Text columns follow the factor directly, while number columns run the other way: with factor 1
// names go from A to Z, but flight times of 300 and 120 give -1, which puts the longer one first.
// Factor -1 turns both round. An unknown column makes all entries equal.
int qzsceneryloader_CompareEntries(const qzsceneryentry* a, const qzsceneryentry* b, int column, int factor)
{
    if (a == b)
    {
        return 0;
    }
    const auto larger = [factor](auto valueA, auto valueB)
    { return valueA == valueB ? 0 : (valueA > valueB ? -factor : factor); };
    switch (column)
    {
    case 0:
        return a->display_name.CompareNoCase(b->display_name) * factor;
    case 1:
        return a->location.CompareNoCase(b->location) * factor;
    case 2:
        // The user bit is masked out so that a user's scenery sorts among the program's sceneries
        // of the same kind instead of in a block of its own.
        return larger(int32_t(a->scenery_kind & ~qzsceneryentry::kUserScenery),
                      int32_t(b->scenery_kind & ~qzsceneryentry::kUserScenery));
    case 3:
        return larger(int32_t(a->contest_bits), int32_t(b->contest_bits));
    case 4:
        return larger(a->flight_time, b->flight_time);
    default:
        return 0;
    }
}

qzstring qzsceneryloader_TypeText(const qzsceneryentry& entry)
{
    // Tested before the plain panorama bit, so an entry carrying both bits reads as multi; one
    // with neither counts as 4D.
    if ((entry.scenery_kind & qzsceneryentry::kMultiPanorama) != 0)
    {
        return s_TypeMulti.GetText();
    }
    return (entry.scenery_kind & qzsceneryentry::kPanorama) != 0 ? s_TypePano.GetText() : s_Type4D.GetText();
}

// Puts a bar before, between and after the letters: with bits 0 and 2 set the result is "|",
// letter 0, "|", letter 2, "|". No contests give an empty text rather than a lone bar.
qzstring qzsceneryloader_ContestText(const qzsceneryentry& entry)
{
    qzstring text;
    if (entry.contest_bits == 0)
    {
        return text;
    }
    text.AppendChars(1, "|");
    // The key table ends at its first empty key or after eight entries, whichever comes first;
    // bits beyond that end add no letter.
    for (uint32_t bit = 0; bit < 8 && qzsceneryloader_ContestKeys[bit].GetLength() > 0; ++bit)
    {
        if ((entry.contest_bits & (1u << bit)) != 0)
        {
            text.Append(qzsceneryloader_ContestLetters[bit]);
            text.AppendChars(1, "|");
        }
    }
    return text;
}

qzstring qzsceneryloader_TimeText(const qzsceneryentry& entry)
{
    qzstring text;
    return qzgui_FormatDuration(text, entry.flight_time, 4, 2, 2);
}

// Side length of a contest icon on the large preview, chosen so that a row fits 256 pixels: five
// icons of 48 take 240, and six shrink to 256 / 6 - 4 = 38. A count of zero takes the first
// branch, so there is no division by it.
int qzsceneryloader_PreviewContestSize(int32_t contestCount)
{
    return contestCount <= 5 ? 48 : 256 / contestCount - 4;
}

// The same idea for a thumbnail 128 pixels wide: three icons of 36 take 108, four shrink to 128 /
// 4 - 2 = 30.
int qzsceneryloader_ThumbnailContestSize(int32_t contestCount)
{
    return contestCount <= 3 ? 36 : 128 / contestCount - 2;
}

// Takes over just the settings of data, not its lists: the entries and folders are made afresh in
// m_Data by the scan at the end, which is why the settings are copied first.
qzsceneryloaderwindow::qzsceneryloaderwindow(int32_t minWidth, int32_t minHeight, qzsceneryloader&& data)
    : qzguiwindow(0)
{
    m_Data.program_folder = data.program_folder;
    m_Data.user_folder = data.user_folder;
    m_Data.config_folder = data.config_folder;
    m_Data.language = data.language;
    m_Data.flight_times = data.flight_times;

    SetTitle(s_TitleText.GetText());
    AddCloseButton();
    AddMaximizeButton();
    SetMinSize(minWidth, minHeight);
    m_WantedMinWidth = minWidth;
    m_WantedMinHeight = minHeight;
    SetMaxSize(10000000, 10000000);
    SetNaturalSize(minWidth, minHeight);
    SetSizing(3, 3);
    SetResizeBorder(qzguimargin(4));
    SetModal(true);

    m_Buttons = new qzguiokcancelframe;
    m_Buttons->GetOKButton()->SetText(s_LoadText.GetText());
    // BindEntryMouse sends the same event 46 for a double click on an entry, so the Load button
    // and the double click take one path.
    qzguiobject_Connect(m_Buttons, 46, this, 46);
    qzguiobject_Connect(m_Buttons, 47, this, 47);
    AddChild(m_Buttons, 6, {}, 1);

    // Right: the preview with its contest icons over the description.
    auto* right = new qzguiframe;
    right->SetNaturalSize(280, 0);
    right->SetSizing(0, 2);
    AddChild(right, 5, {}, 1);
    auto* previewBox = new qzguiwhitebox;
    previewBox->SetSizing(4, 4);
    right->AddChild(previewBox, 7, qzguimargin(8), 1);
    m_Preview = new qzguipicture;
    m_Preview->SetNaturalSize(256, 256);
    previewBox->AddChild(m_Preview, 12, {}, 1);
    // One icon for each slot is made here and kept closed; ShowSelected opens those whose contest
    // bit is set. The slot number is therefore both the bit number and the index into the key
    // table.
    for (int slot = 0; slot < kContestSlots; ++slot)
    {
        m_ContestIcons[slot] = new qzguipicture(kContestAtlas, qzsceneryloader_ContestKeys[slot]);
        m_Preview->AddChild(m_ContestIcons[slot], 19, {2, 0, 0, 2}, 1);
        m_ContestIcons[slot]->Close();
    }
    auto* dataBox = new qzguiframebox(s_DataText.GetText());
    dataBox->SetSizing(2, 2);
    right->AddChild(dataBox, 7, qzguimargin(8), 1);
    // Word-wrapped, with room for any description: a box of no characters showed nothing at all.
    m_Description = new qzguieditbox(2, false, kInfoLineLimit, kInfoCharacterLimit);
    m_Description->SetMinSize(0, 64);
    m_Description->SetSizing(2, 2);
    m_Description->EnableScrollBarY();
    dataBox->AddChild(m_Description, 12, {}, 1);

    // Left: the folders over the sort choice and the display mode.
    auto* left = new qzguiframe;
    left->SetSizing(4, 1);
    AddChild(left, 4, {}, 1);
    // Wide enough for the folder names ("Recently visited") and kept so, as the aircraft picker's folders are: a
    // box left to shrink cut them and scrolled sideways.
    auto* folderBox = new qzguifilebox;
    folderBox->SetNaturalSize(224, 0);
    folderBox->SetSizing(0, 1);
    folderBox->EnableScrollBarY();
    left->AddChild(folderBox, 7, qzguimargin(8), 1);
    m_FolderList = new qzguiselectorlist(0, 1, 0);
    folderBox->AddChild(m_FolderList, 12, qzguimargin(4), 1);

    // The sort choice spans its frame, as in the aircraft picker; laid out at its own size it showed "Sce".
    auto* sortFrame = new qzguiframebox(s_SortByText.GetText());
    sortFrame->SetNaturalSize(168, 24);
    sortFrame->SetSizing(1, 4);
    left->AddChild(sortFrame, 6, qzguimargin(8), 1);
    m_SortBox = new qzguilistbox;
    m_SortBox->SetSizing(1, 4);
    for (const qzlocalizedtext& column : s_ColumnTexts)
    {
        m_SortBox->AddItem(column.GetText());
    }
    sortFrame->AddChild(m_SortBox, 7, qzguimargin(2), 1);
    // The first column is chosen before the list is connected, so this initial choice cannot reach
    // OnChildEvent while the table and thumbnails do not exist yet. The display mode and the
    // table's sort column below are set in the same order for the same reason.
    SelectMember(m_SortBox->GetList()->GetGroup(), 0);
    qzguiobject_ConnectWith(m_SortBox->GetList(), 36, this, 36, m_SortBox);

    auto* modeFrame = new qzguiframebox(s_DisplayTypeText.GetText());
    modeFrame->SetNaturalSize(168, 24);
    left->AddChild(modeFrame, 6, {8, 8, 0, 0}, 1);
    // The group is no item: the window owns it (deleted with it), its buttons stand in the frame.
    m_DisplayMode = new qzguiradiogroup(2, 0);
    AttachChild(m_DisplayMode);
    m_DisplayMode->GetButton(0)->SetText(s_ThumbsText.GetText());
    m_DisplayMode->GetButton(1)->SetText(s_ListText.GetText());
    modeFrame->AddChild(m_DisplayMode->GetButton(0), 12, qzguimargin(6), 1);
    modeFrame->AddChild(m_DisplayMode->GetButton(1), 12, qzguimargin(6), 1);
    m_DisplayMode->SetSelection(0);
    qzguiobject_ConnectWith(m_DisplayMode, 36, this, 36, m_DisplayMode);

    // Middle: the details table and the thumbnails, one shown at a time.
    auto* middle = new qzguiframe;
    middle->SetSizing(2, 1);
    AddChild(middle, 2, {0, 0, 0, 8}, 1);
    // The table's titles are the same texts as the sort box's items, which lets a column index
    // pass between the two unchanged.
    const qzlocalizedtext* titles[5] = {&s_ColumnTexts[0], &s_ColumnTexts[1], &s_ColumnTexts[2], &s_ColumnTexts[3],
                                        &s_ColumnTexts[4]};
    m_Details = new qzguidetailedlist(titles, kSceneryColumnWidths);
    m_Details->EnableScrollBarY();
    m_Details->SortByColumn(0);
    qzguiobject_ConnectWith(m_Details, 36, this, 36, m_Details);
    middle->AddChild(m_Details, 7, {0, 0, 8, 0}, 1);
    // Both views start closed; ApplyDisplayMode opens the one that matches the radio buttons when
    // the window opens.
    m_Details->Close();
    m_ThumbBox = new qzguifilebox;
    m_ThumbBox->SetSizing(2, 1);
    m_ThumbBox->EnableScrollBarY();
    middle->AddChild(m_ThumbBox, 7, {0, 0, 8, 0}, 1);
    m_Thumbs = new qzguiselectorlist(5, 1, 0);
    m_ThumbBox->AddChild(m_Thumbs, 12, {}, 1);
    qzguiobject_ConnectWith(m_Thumbs, 36, this, 36, m_Thumbs);
    m_ThumbBox->Close();

    m_Popup = new qzguipopup(0);
    AttachChild(m_Popup);
    // The pop-up is attached to the window rather than laid out in it, and takes no part in the
    // arrangement of the panes.
    m_Popup->SetParent(this);
    m_AddFavorite =
        m_Popup->AddEntry(new qzguitext(s_AddFavoriteText.GetText(), 0, 14, 0, 0, 0, 1, 0.0f, 0), nullptr, qzstring());
    m_Popup->AddSeparator();
    m_RemoveFavorite = m_Popup->AddEntry(new qzguitext(s_RemoveFavoriteText.GetText(), 0, 14, 0, 0, 0, 1, 0.0f, 0),
                                         nullptr, qzstring());
    qzguiobject_ConnectWith(m_AddFavorite, 5, this, 36, m_AddFavorite);
    qzguiobject_ConnectWith(m_RemoveFavorite, 5, this, 36, m_RemoveFavorite);

    qzgui_LoadComplexTexture(kFolderAtlas, 0);
    // The scan has to come first, since the folders hold pointers to the entries it makes.
    qzsceneryloader_ScanSceneries(m_Data);
    qzsceneryloader_LoadFolders(m_Data);
    // Open loads the previews again: until then the scan's need not be held.
    ReleasePreviews();
    // Events from the root let the picker adapt to the screen: OnChildEvent answers them by
    // fitting the window again, or with event 64 when it is maximized.
    if (qzgui_Root != nullptr)
    {
        qzguiobject_ConnectWith(qzgui_Root, 36, this, 36, qzgui_Root);
    }
    if (qzsim_testswitch::Get().GetMode() != qzsim_testswitch::mode::off)
    {
        // The periodic timer raises the log event and the action bound to it below calls
        // LogLayout, so the layout is checked repeatedly but logged just on a change.
        AddTimer(qzguitimer::kPeriodic, 0.25, kSceneryLayoutLogEvent, 0.0, -1);
        auto* binding = new qzguiaction(kSceneryLayoutLogEvent, nullptr, 0, nullptr);
        binding->SetCallbackD([this](void*) { LogLayout(); });
        AddAction(binding);
    }
}

// Collects the lines for what is visible and compares them with the last set. A hidden picker
// yields an empty set, which is remembered too, so opening it again in the same place logs the
// lines once more.
void qzsceneryloaderwindow::LogLayout()
{
    std::vector<std::string> lines;
    if (IsShown())
    {
        const qzlist<qzguiselectorframe*, 8>& thumbnails = m_Thumbs->GetGroup()->GetMembers();
        // Thumbnail i belongs to m_Display[i] because AddListEntry adds to both together; the
        // second bound guards against reading past the shorter list.
        for (uint64_t i = 0; i < thumbnails.GetCount() && i < m_Display.GetCount(); ++i)
        {
            if (m_ThumbBox->IsShown() && thumbnails[i]->IsShown())
            {
                lines.push_back(PickerRectLine("thumbnail", *thumbnails[i], m_Display[i]->display_name));
            }
        }
        lines.push_back(PickerRectLine("button", *m_Buttons->GetOKButton(), s_LoadText.GetText()));
    }
    if (lines == m_LoggedLayout)
    {
        return;
    }
    m_LoggedLayout = lines;
    for (const std::string& line : lines)
    {
        qzsysdebug::Debug(false, "qzsceneryloader", "%s\n", line.c_str());
    }
}

qzsceneryloaderwindow::~qzsceneryloaderwindow()
{
    // The radio buttons stand in a frame of the content, which goes before the group would.
    delete m_DisplayMode;
    // The pointer is cleared just when it still means this window, so destroying an older picker
    // does not cut off one created after it.
    if (s_Window == this)
    {
        s_Window = nullptr;
    }
}

// Rebuilds the folder list from m_Data.folders and then chooses the first folder. It may run
// before the window is shown: the choice sets m_Current, and Open fills the views later.
void qzsceneryloaderwindow::CreateFolderPane()
{
    m_FolderList->Clear();
    // m_FolderItems points at the items shown in the list and is what OnChildEvent searches, so
    // the two are emptied together.
    m_FolderItems.Clear();
    for (qzsceneryfolder* folder : m_Data.folders)
    {
        // A folder's icon is either a picture of its own or the name of a part in the shared
        // atlas, which the constructor has already loaded.
        qzguipicture* picture = qzsceneryfolder::IsPictureIcon(folder->icon)
                                    ? new qzguipicture(folder->icon)
                                    : new qzguipicture(kFolderAtlas, folder->icon);
        picture->SetNaturalSize(32, 32);
        auto* item = new qzeasysceneryfolder(picture, folder->name, folder);
        qzguiiconframe* icon = item->GetIconFrame();
        const qzguimargin base = icon->GetBaseMargin();
        icon->SetLayoutMargin(qzguimargin(base.left, base.right + 2, base.top + 2, base.bottom + 2));
        m_FolderItems.PushBack(item);
        m_FolderList->AddEntry(item, 12, qzguimargin());
        qzguiobject_ConnectWith(item, 50, this, 36, item);
        // Empty folders are hidden, except favourites and recent: these can gain entries while the
        // picker exists, through the pop-up and through OnOK.
        if (folder->sceneries.IsEmpty() && folder != m_Data.favorites && folder != m_Data.recent)
        {
            item->Close();
        }
    }
    if (!m_FolderItems.IsEmpty())
    {
        // Sent as if the user had chosen the item, so it passes through OnChildEvent to
        // ChooseFolder. If that folder is already the current one, ChooseFolder returns without
        // rebuilding anything.
        m_FolderItems[0]->SendEvent(50, nullptr);
    }
}

void qzsceneryloaderwindow::FitToScreen()
{
    // A screen under 800 pixels high holds the whole picker only with a smaller preview.
    m_PreviewSize = qzgui_Root != nullptr && qzgui_Root->GetHeight() < 800 ? 192 : 256;
    m_Preview->SetNaturalSize(m_PreviewSize, m_PreviewSize);
    if (qzgui_Root == nullptr)
    {
        return;
    }
    const int width = qzgui_Root->GetWidth();
    const int height = qzgui_Root->GetHeight();
    // Both sides must exceed the limit before room is left around the window: 1920 by 1080 gives
    // 1720 by 930, while 1280 by 1024 gives the full screen size.
    if (width > 1280 && height > 1024)
    {
        qzpicker_FitToScreen(*this, m_WantedMinWidth, m_WantedMinHeight, width - 200, height - 150);
    }
    else
    {
        qzpicker_FitToScreen(*this, m_WantedMinWidth, m_WantedMinHeight, width, height);
    }
}

// The order of steps matters. Previews are loaded first because the rows take their textures when
// they are built; the base Open comes before Sort because RebuildList does nothing on a hidden
// window; the display mode comes before RestoreSelection, which selects in whichever view is
// visible.
void qzsceneryloaderwindow::Open()
{
    for (qzsceneryentry& entry : m_Data.entries)
    {
        entry.LoadPreview();
    }
    // Created now, before the list's pictures first draw them: a texture the renderer has not made yet would show
    // whatever the painter bound last.
    if (qzrenderer* renderer = qzrenderer::GetCurrent())
    {
        renderer->ProcessPendingTextures(renderer->GetSharedObject(), nullptr);
    }
    // A maximized window keeps its size, and the fit is left out.
    if (!IsMaximized())
    {
        FitToScreen();
    }
    qzguiwindow::Open();
    Sort(m_Details->GetSortColumn(), m_Details->GetSortDirection());
    ApplyDisplayMode();
    RestoreSelection();
}

// Closes the pop-up along with the window, then lets go of the previews that Open loaded. The
// entries themselves stay, so m_Selected is still usable afterwards, as PostLoad needs.
void qzsceneryloaderwindow::Close()
{
    m_Popup->Close();
    qzguiwindow::Close();
    ReleasePreviews();
}

void qzsceneryloaderwindow::ReleasePreviews()
{
    // The list's rows keep their pictures until the next Open rebuilds them: a row may be the sender of the event
    // that closes the window.
    m_Preview->SetTexture(qztexture_ref(), m_PreviewSize, m_PreviewSize);
    for (qzsceneryentry& entry : m_Data.entries)
    {
        entry.ReleasePreview();
    }
}

void qzsceneryloaderwindow::Sort(int column, int direction)
{
    // The recent folder keeps its own order, latest visit first, whatever column is chosen. Other
    // folders are sorted in place, so the new order stays with the folder after another one is
    // chosen.
    if (m_Current != nullptr && m_Current != m_Data.recent)
    {
        const int factor = direction > 0 ? 1 : -1;
        m_Current->sceneries.Sort([column, factor](qzsceneryentry* a, qzsceneryentry* b)
                                  { return qzsceneryloader_CompareEntries(a, b, column, factor); });
    }
    RebuildList();
}

// Empties and refills the table, the thumbnails and m_Display as one step, because their indices
// must agree. m_Selected survives this: it points at an entry in m_Data, not at a row.
void qzsceneryloaderwindow::RebuildList()
{
    if (!IsShown() || m_Current == nullptr)
    {
        return;
    }
    m_Details->GetTable()->Clear();
    m_Thumbs->Clear();
    m_Display.Clear();
    for (qzsceneryentry* entry : m_Current->sceneries)
    {
        AddListEntry(entry);
    }
    m_Details->Relayout();
    m_ThumbBox->Relayout();
}

// Gives a table row and a thumbnail the same mouse behaviour. Selecting has to come before loading
// on a double click, since OnOK works with the scenery that the selection has stored.
void qzsceneryloaderwindow::BindEntryMouse(qzguiitem* item)
{
    qzguiobject_ConnectWith(item, 7, this, 36, m_Popup); // a right click opens the favourites pop-up
    qzguiobject_Connect(item, 6, item, 50);              // a double click selects, then loads
    qzguiobject_Connect(item, 6, this, 46);
}

// Fills both views for the entry, whichever is visible, so switching the display mode needs no
// rebuild.
void qzsceneryloaderwindow::AddListEntry(qzsceneryentry* entry)
{
    m_Display.PushBack(entry);
    const qzstring texts[5] = {entry->display_name, entry->location, qzsceneryloader_TypeText(*entry),
                               qzsceneryloader_ContestText(*entry), qzsceneryloader_TimeText(*entry)};
    m_Details->AddRow(texts, kRowColour);
    if (qzguiselectorframe* row = m_Details->GetLastRow())
    {
        BindEntryMouse(row);
    }

    auto* picture = new qzguipicture;
    picture->SetTexture(entry->preview, 128, 128);
    picture->SetNaturalSize(128, 128);
    qzstring caption = entry->display_name;
    caption.AppendChars(1, "\n");
    caption.Append(entry->region);
    // The comma is added just when both parts exist: a region "Bavaria" and a country "Germany"
    // give "Bavaria, Germany" under the name, while a country alone stands without a comma.
    if (entry->region.GetLength() > 0 && entry->country.GetLength() > 0)
    {
        caption.AppendChars(2, ", ");
    }
    caption.Append(entry->country);
    auto* thumbnail = new qzguiiconframe(picture, caption, 4);
    m_Thumbs->AddChild(thumbnail, 4, {}, 1);
    // The thumbnail just added is the last member of the group, so the mouse events are bound to
    // that one.
    const qzlist<qzguiselectorframe*, 8>& members = m_Thumbs->GetGroup()->GetMembers();
    if (!members.IsEmpty())
    {
        BindEntryMouse(members.Back());
    }
    // The count sets the size and the bits choose the icons, which are children of the picture and
    // lie on top of it.
    const int size = qzsceneryloader_ThumbnailContestSize(entry->contest_count);
    for (uint32_t bit = 0; bit < 8 && qzsceneryloader_ContestKeys[bit].GetLength() > 0; ++bit)
    {
        if ((entry->contest_bits & (1u << bit)) != 0)
        {
            auto* icon = new qzguipicture(kContestAtlas, qzsceneryloader_ContestKeys[bit]);
            icon->SetNaturalSize(size, size);
            picture->AddChild(icon, 19, {1, 0, 0, 1}, 1);
        }
    }
}

// Looks for m_Remembered by name in the current list and selects the first match in the visible
// view. The Load button is disabled beforehand and comes back through ShowSelected, so it stays
// disabled when the folder does not hold that scenery.
void qzsceneryloaderwindow::RestoreSelection()
{
    Relayout();
    m_Buttons->GetOKButton()->Disable();
    if (m_Current == nullptr)
    {
        return;
    }
    m_Details->GetTable()->GetGroup()->ClearSelection();
    m_Thumbs->GetGroup()->ClearSelection();
    for (uint64_t i = 0; i < m_Display.GetCount(); ++i)
    {
        if (m_Display[i]->name == m_Remembered)
        {
            m_Selected = m_Display[i];
            if (m_Details->IsShown())
            {
                SelectMember(m_Details->GetTable()->GetGroup(), int(i));
                m_Details->SendEvent(59, nullptr);
            }
            else
            {
                SelectMember(m_Thumbs->GetGroup(), int(i));
                m_Thumbs->SendEvent(59, nullptr);
            }
            ShowSelected();
            return;
        }
    }
}

// Brings the preview, contest icons, description, pop-up entries and Load button in line with
// m_Selected, and stores its name for RestoreSelection and OnOK.
void qzsceneryloaderwindow::ShowSelected()
{
    if (m_Selected == nullptr)
    {
        return;
    }
    m_Remembered = m_Selected->name;
    m_Preview->SetTexture(m_Selected->preview, m_PreviewSize, m_PreviewSize);
    const int size = qzsceneryloader_PreviewContestSize(m_Selected->contest_count);
    for (int slot = 0; slot < kContestSlots; ++slot)
    {
        m_ContestIcons[slot]->SetNaturalSize(size, size);
        // Each icon is closed before its bit is tested, which removes those left from the previous
        // selection.
        m_ContestIcons[slot]->Close();
        if ((m_Selected->contest_bits & (1u << slot)) != 0)
        {
            m_ContestIcons[slot]->Open();
        }
    }
    m_Preview->Relayout();
    m_Description->SetText(InfoText(*m_Selected));
    bool favourite = false;
    if (m_Data.favorites != nullptr)
    {
        for (const qzsceneryentry* entry : m_Data.favorites->sceneries)
        {
            // Compared by name, as the removal in OnChildEvent does, so the pop-up entry enabled
            // here matches what removing would find.
            favourite = favourite || entry->name == m_Selected->name;
        }
    }
    qzguiobject_SetEnabled(m_AddFavorite, !favourite);
    qzguiobject_SetEnabled(m_RemoveFavorite, favourite);
    m_Buttons->GetOKButton()->Enable();
}

// A description is returned as it is; otherwise the text is the display name, followed by the
// location on a second line if there is one.
qzstring qzsceneryloaderwindow::InfoText(const qzsceneryentry& entry)
{
    if (entry.description.GetLength() > 0)
    {
        return entry.description;
    }
    // Without a description in the user's language the box still names what is selected.
    qzstring text = entry.display_name;
    if (entry.location.GetLength() > 0)
    {
        text.AppendChar(u'\n');
        text.Append(entry.location);
    }
    return text;
}

// Index 1 means the details table; any other value, including no selection, falls back to the
// thumbnails. Closing both first ensures that one view at most is open.
void qzsceneryloaderwindow::ApplyDisplayMode()
{
    m_Details->Close();
    m_ThumbBox->Close();
    if (m_DisplayMode->GetSelectedIndex() == 1)
    {
        m_Details->Open();
        m_Details->Relayout();
    }
    else
    {
        m_ThumbBox->Open();
        m_ThumbBox->Relayout();
    }
}

void qzsceneryloaderwindow::ChooseFolder(qzeasysceneryfolder* item)
{
    // Choosing the current folder again keeps the list and the selection untouched.
    if (item->GetFolder() == m_Current)
    {
        return;
    }
    m_Current = item->GetFolder();
    Sort(m_Details->GetSortColumn(), m_Details->GetSortDirection());
    // With thumbnails visible, the new folder's first entry becomes the remembered one, so
    // RestoreSelection finds it. In the details view the earlier name is kept, and it is selected
    // again if the new folder holds it too.
    if (m_ThumbBox->IsShown() && !m_Display.IsEmpty())
    {
        m_Selected = m_Display[0];
        m_Remembered = m_Selected->name;
        m_Thumbs->GetGroup()->ClearSelection();
        m_Thumbs->SendEvent(59, nullptr);
    }
    RestoreSelection();
}

// The sender is the object named in the connection, not necessarily the widget that was clicked: a
// right click on a row arrives here as m_Popup.
void qzsceneryloaderwindow::OnChildEvent(qzguiobject* sender)
{
    if (sender == nullptr)
    {
        return;
    }
    if (sender == qzgui_Root)
    {
        if (IsMaximized())
        {
            SendEvent(64, nullptr);
        }
        else
        {
            FitToScreen();
        }
        return;
    }
    if (sender == m_Details)
    {
        // The table reports a click on a column title and a selected row through the same event;
        // the request flag separates them. It is cleared before sorting so that the next event is
        // not taken for another sort.
        if (m_Details->IsSortRequested())
        {
            m_Details->ClearSortRequested();
            Sort(m_Details->GetSortColumn(), m_Details->GetSortDirection());
            // Keeps the sort box in step with a column chosen in the table, and leaves it alone
            // when it already agrees.
            if (SelectedRow(m_SortBox->GetList()) != m_Details->GetSortColumn())
            {
                m_SortBox->GetList()->GetGroup()->ClearSelection();
                SelectMember(m_SortBox->GetList()->GetGroup(), m_Details->GetSortColumn());
            }
            return;
        }
        const int index = m_Details->GetSelectedIndex();
        if (index >= 0 && uint64_t(index) < m_Display.GetCount())
        {
            m_Selected = m_Display[uint64_t(index)];
            ShowSelected();
        }
        return;
    }
    if (sender == m_Thumbs)
    {
        const int index = SelectedRow(m_Thumbs);
        if (index >= 0 && uint64_t(index) < m_Display.GetCount())
        {
            m_Selected = m_Display[uint64_t(index)];
            ShowSelected();
        }
        return;
    }
    if (sender == m_DisplayMode)
    {
        ApplyDisplayMode();
        return;
    }
    if (sender == m_Popup)
    {
        m_Popup->Open();
        return;
    }
    if (sender == m_AddFavorite)
    {
        if (m_Selected != nullptr && m_Data.favorites != nullptr)
        {
            // The change is held in memory; OnOK and OnCancel write it to the configuration files.
            m_Data.favorites->Add(m_Selected);
        }
        return;
    }
    if (sender == m_RemoveFavorite)
    {
        if (m_Selected != nullptr && m_Data.favorites != nullptr)
        {
            qzlist<qzsceneryentry*>& list = m_Data.favorites->sceneries;
            for (uint64_t i = 0; i < list.GetCount(); ++i)
            {
                // Matched by name, and the loop ends after the first removal, because the entries
                // behind it have moved up by one.
                if (list[i]->name == m_Selected->name)
                {
                    list.RemoveAt(i);
                    break;
                }
            }
            // The views need rebuilding just when they show the favourites; another folder's list
            // is not affected.
            if (m_Current == m_Data.favorites)
            {
                RebuildList();
            }
        }
        return;
    }
    if (sender == m_SortBox)
    {
        const int column = SelectedRow(m_SortBox->GetList());
        if (column >= 0)
        {
            // The folder's order is not changed in this branch. That happens in the m_Details
            // branch once the table reports a sort request.
            m_Details->ClearSortRequested();
            m_Details->SortByColumn(column);
        }
        return;
    }
    for (qzeasysceneryfolder* item : m_FolderItems)
    {
        if (sender == item)
        {
            ChooseFolder(item);
            return;
        }
    }
}

// Returns false when nothing is selected or the queue hands back null; true means the load was
// queued, not that the scenery has loaded.
bool qzsceneryloaderwindow::PostLoad()
{
    if (m_Selected == nullptr)
    {
        return false;
    }
    // The command owns a copy of the name: the entry may be gone by the time the queue runs.
    return qzsim::GetCommandQueue().PostFunction([name = qzstring(m_Selected->name)]() { s_Load(name); }) != nullptr;
}

// Records the visit and saves the folders before closing, then queues the load last, so the picker
// is already closed when the command runs.
void qzsceneryloaderwindow::OnOK()
{
    qzsceneryloader_AddToRecent(m_Data, m_Remembered);
    qzsceneryloader_SaveFolders(m_Data);
    Close();
    PostLoad();
}

void qzsceneryloaderwindow::OnCancel()
{
    // Saved on cancel as well, since favourites may have been added or removed without loading
    // anything.
    qzsceneryloader_SaveFolders(m_Data);
    Close();
}

// Creates the picker and makes it the one the functions below act on. The local data just carries
// the settings: the constructor copies them, so it may go at the end of this function.
qzguiwindow* qzsceneryloader_CreateWindow(int32_t minWidth, int32_t minHeight)
{
    const qzpicker_context& context = qzpicker_GetContext();
    qzsceneryloader data;
    data.program_folder = "scenery/";
    const qzstring user = qzsim::GetUserFolder();
    // Without a user folder data.user_folder stays empty, which means no user sceneries are
    // scanned. Otherwise the 8 characters of "scenery/" are joined on directly, so the user folder
    // has to end with its own separator.
    if (user.GetLength() > 0)
    {
        data.user_folder = user;
        data.user_folder.AppendChars(8, "scenery/");
    }
    data.config_folder = qzsim::GetUserConfigFolder();
    data.language = context.language;
    data.flight_times = context.scenery_times;
    s_Window = new qzsceneryloaderwindow(minWidth, minHeight, std::move(data));
    return s_Window;
}

// Makes no window of its own, hence the null result: it fills the folder pane of the existing
// picker and has to be called after qzsceneryloader_CreateWindow to have an effect.
qzguiwindow* qzsceneryloader_CreateFolderWindow()
{
    if (s_Window != nullptr)
    {
        s_Window->CreateFolderPane();
    }
    return nullptr;
}

void qzsceneryloader_OpenWithScenery(const qzstring& scenery)
{
    if (s_Window != nullptr)
    {
        // The name is set before Open, whose last step searches the current folder for it and
        // selects it.
        s_Window->SetRememberedName(scenery);
        s_Window->Open();
    }
}

// Null brings back the simulator's own load function, so s_Load can be called without a test.
void qzsceneryloader_SetLoadFunction(bool (*load)(const qzstring& name))
{
    s_Load = load != nullptr ? load : &qzsim::LoadScenery;
}
