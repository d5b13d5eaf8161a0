/*
 * Shows the aircraft picker and turns the user's choice into the pilot's settings. Build creates
 * the widgets once and scans the models; Open reloads previews, restores the pilot's choice and
 * refills the views, and Close lets the previews go. Nearly all input arrives in OnChildEvent,
 * which tells its senders apart and leads to a folder change, a sort or a new m_Selected. The
 * table rows, the thumbnails and m_Visible are filled together and share one index. Loading runs
 * in two steps: OnOK records and closes, then AfterLoad stores the settings and asks for the
 * aircraft.
 */
#include "sim/gui/qzmodelloaderwindow.h"

#include "core/sys/qzsysdebug.h"
#include "gui/base/qzgui_state.h"
#include "gui/base/qzguiaction.h"
#include "gui/base/qzguitext.h"
#include "gui/base/qzguitimer.h"
#include "gui/base/qzguiwindowbutton.h"
#include "gui/dialogs/qzguiokcancelframe.h"
#include "gui/dialogs/qzguipopup.h"
#include "gui/dialogs/qzguipulldownselector.h"
#include "gui/widgets/qzguibutton.h"
#include "gui/widgets/qzguidetailedlist.h"
#include "gui/widgets/qzguidownframe.h"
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
#include "gui/widgets/qzguislider.h"
#include "gui/widgets/qzguisliderbuttonx.h"
#include "gui/widgets/qzguitable.h"
#include "gui/widgets/qzguivalue.h"
#include "physics/model/modelinformation.h"
#include "shell/module_config.h"
#include "shell/qzsettings_sim.h"
#include "sim/gui/qzeasymodelfolder.h"
#include "sim/gui/qzguifilebox.h"
#include "sim/gui/qzmodelentry.h"
#include "sim/gui/qzmodelfolder.h"
#include "sim/gui/qzmodelloader.h"
#include "sim/gui/qzmodelloader_folderwindow.h"
#include "sim/gui/qzmodelloaderwindow_texts.h"
#include "sim/gui/qzpicker_context.h"
#include "sim/gui/qzsimgui.h"
#include "sim/qzsim_commands.h"
#include "sim/qzsim_menucommands.h"
#include "sim/qzsim_players.h"
#include "sim/qzsim_prepare.h"
#include "sim/qzsim_testswitch.h"
#include "sim/qzsim_userfolders.h"
#include "sim/qzsimplayer.h"
#include "sim/settings/qzsettings_model.h"
#include "sim/settings/qzsettings_simulator.h"
#include "sim/settings/qzsim_aircraftscaling.h"
#include "sim/settings/qzsim_settings.h"
#include "xgl/textures/qztexture.h"

#include <algorithm>
#include <string>
#include <vector>

namespace
{
constexpr int32_t kUnlimited = 10000000;
constexpr qzvector4f kLoaderTextColour{0.0f, 0.0f, 0.0f, 1.0f};
constexpr qzvector4f kPreviewShadowColour{0.0f, 0.0f, 0.0f, 0.4f};
// The category bit that SyncConfiguration tests to enable the stall box.
constexpr int32_t kExtendedStall = 0x20000;
// One width per column, in the order of qzmodelloader_SortTexts, which supplies the column titles.
constexpr int32_t kColumnWidths[qzmodelloaderwindow::kColumnCount] = {190, 122, 60, 60, 60, 48};
// ShowSelectedFigures rewrites the cells at these two positions, so they must agree with the order
// of the texts in AddListEntry.
constexpr int kSpanColumn = 2; // the rows' columns: name, type, span, mass, scale, flight time
constexpr int kMassColumn = 3;
constexpr int32_t kThumbnailSize = 128;
constexpr int32_t kColumnWidth = 280;                       // the preview column, at least
constexpr int32_t kListWidth = 256;                         // the paint and configuration boxes, at least
// Comes to 24 pixels. FitListWidths adds it to the widest list box to get the width of the whole
// column.
constexpr int32_t kColumnSlack = kColumnWidth - kListWidth; // the boxes' frames and margins
constexpr int32_t kThumbnailSchemeSize = 32;

qzguitext* Label(const qzstring& text)
{
    return new qzguitext(text, 0, 14, kLoaderTextColour.x, kLoaderTextColour.y, kLoaderTextColour.z,
                         kLoaderTextColour.w, 0.0f, 0);
}

qzstring Ascii(const char* text)
{
    return qzstring::ConstructFromChars(~0ull, text);
}

// The selector frame of a list box's entry index; null out of range.
qzguiselectorframe* ListEntry(const qzguilistbox& box, int64_t index)
{
    const auto& members = box.GetList()->GetGroup()->GetMembers();
    return index >= 0 && uint64_t(index) < members.count ? members[uint64_t(index)] : nullptr;
}

// A group can still have an anchor that is no longer selected, so the anchor's index counts only
// while it is in the selection; otherwise the result is -1.
int32_t ListSelection(const qzguilistbox& box)
{
    const qzguiselectablegroup* group = box.GetList()->GetGroup();
    return group->GetAnchor() != nullptr && group->IsInSelection(group->GetAnchor()) ? group->GetAnchorIndex() : -1;
}

// Selects the list box's entry when it is another than the selected one; the box shows its text.
void SelectListEntry(qzguilistbox& box, int64_t index)
{
    qzguiselectorframe* entry = ListEntry(box, index);
    // An index out of range or already selected changes nothing, so callers may use this freely to
    // bring the box in line with their own state.
    if (entry != nullptr && ListSelection(box) != index)
    {
        box.GetList()->GetGroup()->Select(entry);
        if (qzguiitem* text = entry->FindTextItem())
        {
            box.SetText(text->GetText());
        }
    }
}

// The text of the user's language, read under the settings mutex.
qzstring CurrentLanguage()
{
    // Stays "en" when there is no configuration. The language is copied inside the callback,
    // because the settings may be read just while the lock is held.
    qzstring_u8 language("en");
    if (module_config* config = qzsim::GetConfig())
    {
        config->Read([&language](const qzsettings_sim& settings) { language = settings.language; });
    }
    return qzstring::ConstructFromChars(language.GetLength(), language.GetData());
}

// Index among the table's rows. Null when it is out of range or when the row is not a selector
// frame, so callers have to test the result.
qzguiselectorframe* RowOf(const qzguidetailedlist& list, int64_t index)
{
    const auto& rows = list.GetTable()->GetRows();
    return index >= 0 && uint64_t(index) < rows.count ? dynamic_cast<qzguiselectorframe*>(rows[uint64_t(index)])
                                                      : nullptr;
}

qzguiselectorframe* ThumbnailOf(const qzguiselectorlist& list, int64_t index)
{
    const auto& members = list.GetGroup()->GetMembers();
    return index >= 0 && uint64_t(index) < members.count ? members[uint64_t(index)] : nullptr;
}

// The icon frame a thumbnail's entry holds: the list wraps each one in an entry of its own.
qzguiiconframe* IconOf(qzguiselectorframe* entry)
{
    if (entry == nullptr)
    {
        return nullptr;
    }
    for (qzguiitem* child : entry->GetAllChildren())
    {
        if (auto* icon = dynamic_cast<qzguiiconframe*>(child))
        {
            return icon;
        }
    }
    // Reached when no child is an icon frame: the entry may be one itself, and if it is not the
    // result is null.
    return dynamic_cast<qzguiiconframe*>(static_cast<qzguiitem*>(entry));
}

// The same rule as ListSelection, for the thumbnail list: -1 unless the anchor is really selected.
int32_t SelectedIndex(const qzguiselectorlist& list)
{
    const qzguiselectablegroup* group = list.GetGroup();
    return group->GetAnchor() != nullptr && group->IsInSelection(group->GetAnchor()) ? group->GetAnchorIndex() : -1;
}

const qztexture* TextureOf(const qztexture_ref& reference)
{
    return reference.Get();
}

// Borrowed, not owned. The loader receives it in Open and in qzmodelloader_AddFolders, so a table
// set while the picker is open takes effect at the next Open.
const qzflighttimes* s_FlightTimes = nullptr;

constexpr int kModelLayoutLogEvent = 70; // reaches only bindings

// One line of the test switch's layout log: the item's rectangle in window pixels from the top-left corner.
std::string LoaderRectLine(const char* kind, const qzguiitem& item, const qzstring& text)
{
    const qzguiarea& rect = item.GetAbsoluteRect();
    // Rectangles count y from the bottom edge, the log from the top. On a screen 1080 high, an
    // item at y 100 with height 30 is logged at 1080 - 100 - 30 = 950.
    const int32_t screenHeight = qzgui_Root != nullptr ? qzgui_Root->GetAbsoluteRect().height : 0;
    std::string line = std::string("picker ") + kind + " rect=" + std::to_string(rect.x) + " " +
                       std::to_string(screenHeight - rect.y - rect.height) + " " + std::to_string(rect.width) + " " +
                       std::to_string(rect.height) + " text=";
    for (uint64_t i = 0; i < text.GetLength(); ++i)
    {
        const char16_t unit = text.GetData()[i];
        // Anything outside printable ASCII becomes a question mark, one for each UTF-16 unit, so a
        // line break in a text cannot split the log line.
        line += unit >= 0x20 && unit < 0x80 ? static_cast<char>(unit) : '?';
    }
    return line;
}
} // namespace

qzmodelloaderwindow::qzmodelloaderwindow(int32_t minWidth, int32_t minHeight)
    : qzguiwindow(0)
    , m_Loader(new qzmodelloader)
{
    // The loader exists by now, which Build needs for its scan.
    Build(minWidth, minHeight);
}

qzmodelloaderwindow::~qzmodelloaderwindow()
{
    // Build connected the root to this window. The root can outlive it, so that action is removed
    // here; otherwise the root's next event would go to a deleted window.
    if (qzgui_Root != nullptr)
    {
        qzgui_Root->RemoveActionsTo(this);
    }
    // The radio group is not in the tree; its buttons are, and go with it.
    delete m_DisplayMode;
    delete m_Loader;
}

// Runs once, from the constructor. The columns come before the scan and the release after it,
// because ReleasePreviews also clears the preview pictures that BuildLeftColumn creates. No folder
// exists at this point; they are added later by qzmodelloader_AddFolders.
void qzmodelloaderwindow::Build(int32_t minWidth, int32_t minHeight)
{
    SetTitle(qzmodelloader_TitleText.GetText());
    AddCloseButton();
    AddMaximizeButton();
    SetMinSize(minWidth, minHeight);
    // Remembered apart from the window's limits, so that FitToScreen starts from the requested
    // minimum each time it runs.
    m_WantedMinWidth = minWidth;
    m_WantedMinHeight = minHeight;
    SetMaxSize(kUnlimited, kUnlimited);
    SetSizing(3, 3);
    SetResizeBorder(qzguimargin(4));

    m_Buttons = new qzguiokcancelframe;
    m_Buttons->GetOKButton()->SetText(qzmodelloader_LoadText.GetText());
    qzguiobject_Connect(m_Buttons, 46, this, 46);
    qzguiobject_Connect(m_Buttons, 47, this, 47);
    AddChild(m_Buttons, 6, {}, 1);

    BuildLeftColumn();
    BuildMiddleColumn();
    BuildRightColumn();

    // Load and Cancel finish after the window's own handlers of 46 and 47.
    auto* load = new qzguiaction(46, nullptr, 0, nullptr);
    load->SetCallbackD([this](void*) { AfterLoad(); });
    AddAction(load);
    auto* cancel = new qzguiaction(47, nullptr, 0, nullptr);
    cancel->SetCallbackD([this](void*) { AfterCancel(); });
    AddAction(cancel);

    qzmodelloader_ScanModels(*m_Loader);
    // Open loads the previews again: until then the scan's need not be held.
    ReleasePreviews();
    // The periodic timer exists only under the test switch, and asks for a layout log four times a
    // second.
    if (qzsim_testswitch::Get().GetMode() != qzsim_testswitch::mode::off)
    {
        AddTimer(qzguitimer::kPeriodic, 0.25, kModelLayoutLogEvent, 0.0, -1);
        auto* log = new qzguiaction(kModelLayoutLogEvent, nullptr, 0, nullptr);
        log->SetCallbackD([this](void*) { LogLayout(); });
        AddAction(log);
    }
    if (qzgui_Root != nullptr)
    {
        // The root's event arrives with the root as its sender, which OnChildEvent answers by
        // fitting the window again.
        qzguiobject_ConnectWith(qzgui_Root, 36, this, 36, qzgui_Root);
    }
}

// The slider is passed along as the sender of its own change, which lets OnChildEvent recognise
// the three sliders while they share one event number.
qzguislider<double>* qzmodelloaderwindow::MakeSlider(qzguiframe& box, int scaleMode)
{
    auto* slider = new qzguislider<double>(scaleMode);
    slider->SetMarker(qzstring());
    slider->SetBarNaturalSize(196, -1);
    qzguiobject_ConnectWith(slider, 36, this, 36, slider);
    box.AddChild(slider, 7, {}, 1);
    return slider;
}

void qzmodelloaderwindow::BuildLeftColumn()
{
    m_LeftColumn = new qzguiframe;
    m_LeftColumn->SetNaturalSize(kColumnWidth, -1);
    // A provisional sizing: FitListWidths replaces it on each Open, once the names to be listed
    // are known.
    m_LeftColumn->SetSizing(4, 2);
    AddChild(m_LeftColumn, 5, {}, 1);

    m_PreviewFrame = new qzguidownframe;
    m_PreviewFrame->SetSizing(4, 4);
    m_LeftColumn->AddChild(m_PreviewFrame, 7, {8, 8, 8, 0}, 1);
    m_Background = new qzguipicture(Ascii("menu/modelloader_background.png"));
    m_Background->SetNaturalSize(256, 256);
    m_PreviewFrame->AddChild(m_Background, 1, {}, 1);
    m_Preview = new qzguipicture;
    m_Preview->SetNaturalSize(256, 256);
    m_Background->AddChild(m_Preview, 2, {}, 1);
    // Taken by reference to the pointer, so the loop fills the member array. The pictures are
    // children of the preview and lie over it; SyncPaintScheme decides which of them are open.
    for (qzguipicture*& picture : m_PaintPictures)
    {
        picture = new qzguipicture;
        picture->SetNaturalSize(64, 64);
        picture->shadow_x = 1.0f;
        picture->shadow_y = -2.0f;
        picture->shadow_colour = kPreviewShadowColour;
        m_Preview->AddChild(picture, 19, {0, 0, 0, -8}, 1);
    }

    const auto box = [this](const qzstring& title)
    {
        auto* frame = new qzguiframebox(title);
        frame->SetSizing(1, 4);
        m_LeftColumn->AddChild(frame, 7, {8, 8, 0, 0}, 1);
        return frame;
    };
    const auto list = [this](qzguiframebox& frame)
    {
        // Open widens it to the longest name it may list.
        auto* listBox = new qzguilistbox;
        listBox->SetNaturalSize(kListWidth, 20);
        frame.AddChild(listBox, 1, {}, 1);
        qzguiobject_ConnectWith(listBox, 36, this, 36, listBox);
        return listBox;
    };
    m_PaintSchemeBox = box(qzmodelloader_PaintSchemeText.GetText());
    m_PaintSchemeList = list(*m_PaintSchemeBox);
    m_ConfigurationBox = box(qzmodelloader_AvailableConfigsText.GetText());
    m_ConfigurationList = list(*m_ConfigurationBox);

    m_ScalingBox = box(qzmodelloader_ScalingText.GetText());
    m_ScalingBox->SetNaturalSize(kListWidth, 20);
    m_SizeLabel = Label(qzmodelloader_SizeText.GetText());
    m_ScalingBox->AddChild(m_SizeLabel, 7, {}, 1);
    m_SizeSlider = MakeSlider(*m_ScalingBox, qzguislider<double>::kLogarithmic);
    m_MassLabel = Label(qzmodelloader_MassText.GetText());
    m_ScalingBox->AddChild(m_MassLabel, 7, {}, 1);
    m_MassSlider = MakeSlider(*m_ScalingBox, qzguislider<double>::kLogarithmic);

    m_StallBox = box(qzmodelloader_StallingText.GetText());
    m_StallBox->SetNaturalSize(kListWidth, 20);
    m_StallSlider = MakeSlider(*m_StallBox, 0);

    m_InformationBox = box(qzmodelloader_DescriptionText.GetText());
    m_InformationBox->SetMinSize(0, 64);
    m_InformationBox->SetMaxSize(kUnlimited, kUnlimited);
    m_InformationBox->SetSizing(2, 1);
    m_Description = new qzguieditbox(2, false, 1000, 1000000000);
    m_Description->SetSizing(1, 1);
    m_Description->EnableScrollBarY();
    m_InformationBox->AddChild(m_Description, 4, {}, 1);

    // The ranges are set before the values below, so that 1.0 is judged against the right limits.
    // UpdateScaling keeps the same order.
    ApplySliderRange(*m_SizeSlider, 0.5, 2.0, Ascii("50%"), Ascii("200%"));
    ApplySliderRange(*m_MassSlider, 0.5, 2.0, Ascii("50%"), Ascii("200%"));
    ApplySliderRange(*m_StallSlider, 0.0, 1.0, qzmodelloader_StallingSoftText.GetText(),
                     qzmodelloader_StallingHardText.GetText());
    for (qzguislider<double>* slider : {m_SizeSlider, m_MassSlider, m_StallSlider})
    {
        // Value and button position are separate, so both are set. For size and mass, 1.0 is the
        // geometric middle of 0.5 to 2.0, as far from half as from double.
        slider->SetValue(1.0);
        slider->GetButton()->SetPosition(slider->ValueToPosition(1.0));
    }
}

// Collects the rectangles of the visible rows, the Load button and the preview, and writes them
// only when they differ from the last set. While the window is hidden the set is empty, so nothing
// is printed then, but the next opening is logged afresh.
void qzmodelloaderwindow::LogLayout()
{
    std::vector<std::string> lines;
    if (IsShown())
    {
        const bool details = m_Details->IsShown();
        // One index serves for the model, its row and its thumbnail, because AddListEntry adds to
        // the three together.
        for (uint64_t i = 0; i < m_Visible.count; ++i)
        {
            const qzguiitem* item = details ? static_cast<const qzguiitem*>(RowOf(*m_Details, int64_t(i)))
                                            : ThumbnailOf(*m_Thumbnails, int64_t(i));
            const modelinformation* info = m_Visible[i]->GetPrimaryInfo();
            // An entry can be present without being shown, and such an entry gets no line.
            if (item != nullptr && item->IsShown())
            {
                lines.push_back(
                    LoaderRectLine("row", *item, info != nullptr ? info->m_DisplayName : m_Visible[i]->name));
            }
        }
        const qzguiitem* label = GetLoadButton()->FindTextItem();
        lines.push_back(LoaderRectLine("button", *GetLoadButton(), label != nullptr ? label->GetText() : qzstring()));
        // The selected model's preview, named by the model folder, so that the picture on screen can be compared
        // with its file.
        if (m_Selected != nullptr && m_Preview->IsShown())
        {
            lines.push_back(LoaderRectLine("preview", *m_Preview, m_Selected->name));
        }
    }
    if (lines == m_LoggedLayout)
    {
        return;
    }
    // Stored before printing, so the next timer tick compares against this set.
    m_LoggedLayout = lines;
    for (const std::string& line : lines)
    {
        qzsysdebug::Debug(false, "qzmodelloaderwindow", "%s\n", line.c_str());
    }
}

// Sets the limits and the captions at the two ends, but leaves the current value to the caller,
// who has to set it afterwards.
void qzmodelloaderwindow::ApplySliderRange(qzguislider<double>& slider, double minimum, double maximum,
                                           const qzstring& low, const qzstring& high)
{
    slider.GetValueEditor()->SetRange(minimum, maximum, 0.01, 10.0, 0, true);
    slider.SetTexts(low, high);
}

void qzmodelloaderwindow::BuildMiddleColumn()
{
    m_MiddleColumn = new qzguiframe;
    m_MiddleColumn->SetSizing(4, 1);
    AddChild(m_MiddleColumn, 4, {}, 1);

    m_FolderBox = new qzguifilebox;
    m_FolderBox->SetNaturalSize(200, -1);
    m_FolderBox->SetSizing(0, 1);
    m_FolderBox->EnableScrollBarY();
    m_MiddleColumn->AddChild(m_FolderBox, 7, qzguimargin(8), 1);
    m_FolderList = new qzguiselectorlist(0, 1, 0);
    m_FolderBox->AddChild(m_FolderList, 12, qzguimargin(4), 1);

    auto* sortBox = new qzguiframebox(qzmodelloader_SortByText.GetText());
    sortBox->SetNaturalSize(160, 24);
    sortBox->SetSizing(1, 4);
    m_MiddleColumn->AddChild(sortBox, 6, qzguimargin(8), 1);
    m_SortList = new qzguilistbox;
    m_SortList->SetSizing(1, 4);
    sortBox->AddChild(m_SortList, 7, qzguimargin(2), 1);
    // The position of an entry in m_SortEntries is the column number that OnChildEvent hands to
    // SortByColumn, so the order of these texts must stay that of the table's columns.
    for (const qzlocalizedtext* text : qzmodelloader_SortTexts)
    {
        m_SortList->AddItem(text->GetText());
        // The count before the insertion is the index of the item just added: 0 for the first, 1
        // for the second.
        qzguiselectorframe* entry = ListEntry(*m_SortList, int64_t(m_SortEntries.count));
        m_SortEntries.PushBack(entry);
        qzguiobject_ConnectWith(entry, 50, this, 36, entry);
    }
    SelectListEntry(*m_SortList, 0);

    auto* displayBox = new qzguiframebox(qzmodelloader_DisplayTypeText.GetText());
    displayBox->SetNaturalSize(160, 24);
    displayBox->SetSizing(1, 4);
    m_MiddleColumn->AddChild(displayBox, 6, {8, 8, 0, 0}, 1);
    m_DisplayMode = new qzguiradiogroup(2, 0);
    m_DisplayMode->GetButton(0)->SetText(qzmodelloader_DisplayThumbsText.GetText());
    m_DisplayMode->GetButton(1)->SetText(qzmodelloader_DisplayListText.GetText());
    for (int i = 0; i < 2; ++i)
    {
        displayBox->AddChild(m_DisplayMode->GetButton(i), 12, qzguimargin(6), 1);
    }
    qzguiobject_ConnectWith(m_DisplayMode, 36, this, 36, m_DisplayMode);

    m_Popup = new qzguipopup(0);
    AddChild(m_Popup, 27, {}, 1);
    m_Popup->AddTextEntry(qzmodelloader_AddToFavoritesText.GetText());
    m_Popup->AddTextEntry(qzmodelloader_RemoveFromFavoritesText.GetText());
    // The members follow the order of the two AddTextEntry calls above; swapping those calls would
    // swap what the two commands do.
    m_AddFavorite = m_Popup->GetGroup()->GetMembers()[0];
    m_RemoveFavorite = m_Popup->GetGroup()->GetMembers()[1];
    qzguiobject_ConnectWith(m_AddFavorite, 5, this, 36, m_AddFavorite);
    qzguiobject_ConnectWith(m_RemoveFavorite, 5, this, 36, m_RemoveFavorite);
    // Starts closed. Rows and thumbnails pass their events on to the popup through the connections
    // made in AddListEntry.
    m_Popup->Close();
}

// Places the table and the thumbnails in the same column. Both are kept filled, and
// ApplyDisplayMode opens one and closes the other.
void qzmodelloaderwindow::BuildRightColumn()
{
    m_RightColumn = new qzguiframe;
    m_RightColumn->SetSizing(2, 1);
    AddChild(m_RightColumn, 2, {}, 1);

    qzstring titles[kColumnCount];
    for (int32_t i = 0; i < kColumnCount; ++i)
    {
        titles[i] = qzmodelloader_SortTexts[i]->GetText();
    }
    m_Details = new qzguidetailedlist(titles, kColumnWidths, false);
    m_Details->EnableScrollBarY();
    m_RightColumn->AddChild(m_Details, 7, {0, 0, 8, 0}, 1);
    // Sorted by name, ascending, with the request still open for the first rebuild.
    m_Details->SortByColumn(kName);
    // Closed until Open calls ApplyDisplayMode, which follows the radio buttons.
    m_Details->Close();

    m_ThumbnailBox = new qzguifilebox;
    m_ThumbnailBox->SetSizing(2, 1);
    m_ThumbnailBox->EnableScrollBarY();
    m_RightColumn->AddChild(m_ThumbnailBox, 7, {0, 0, 8, 0}, 1);
    m_Thumbnails = new qzguiselectorlist(5, 1, 0);
    m_ThumbnailBox->AddChild(m_Thumbnails, 12, {}, 1);

    qzguiobject_ConnectWith(m_Details, 36, this, 36, m_Details);
    qzguiobject_ConnectWith(m_Thumbnails, 36, this, 36, m_Thumbnails);
}

qzguibutton* qzmodelloaderwindow::GetLoadButton() const
{
    return m_Buttons->GetOKButton();
}

void qzmodelloaderwindow::SetLoadEnabled(bool enabled)
{
    qzguiobject_SetEnabled(GetLoadButton(), enabled);
}

int qzmodelloaderwindow::OnKeyDown(int key, int modifiers, int character)
{
    // Keys the picker does not use stay with it rather than reaching the flight.
    const int used = qzguiwindow::OnKeyDown(key, modifiers, character);
    return used != 0 ? used : 3;
}

// Compares the base folder as well as the name, since two base folders can each hold an aircraft
// folder of the same name.
bool qzmodelloaderwindow::IsPilotsAircraft(const qzmodelentry& entry) const
{
    const qzsettings_model& settings = qzsim::GetSettings().GetModelSettings(m_Pilot);
    return entry.name == settings.model && entry.base_folder == settings.model_path;
}

void qzmodelloaderwindow::FitToScreen()
{
    // A screen under 800 pixels high holds the whole picker only with a smaller preview.
    m_PreviewSize = qzgui_Root != nullptr && qzgui_Root->GetHeight() < 800 ? 192 : 256;
    // The picture and its background share one size: 192 on a screen 768 high, 256 from 800
    // upwards or without a root. This happens before the early return, so the size is right even
    // when there is no screen to fit to.
    m_Preview->SetNaturalSize(m_PreviewSize, m_PreviewSize);
    m_Background->SetNaturalSize(m_PreviewSize, m_PreviewSize);
    if (qzgui_Root == nullptr)
    {
        return;
    }
    int32_t width = 0;
    int32_t height = 0;
    // Writes the wanted window size for this screen into width and height, which are then applied
    // together with the remembered minimum.
    FitSize(qzgui_Root->GetWidth(), qzgui_Root->GetHeight(), width, height);
    // The toolkit holds the size between the window's smallest and largest.
    qzpicker_FitToScreen(*this, m_WantedMinWidth, m_WantedMinHeight, width, height);
}

qzmodelfolder* qzmodelloaderwindow::GetCurrentFolder() const
{
    return m_Loader->current_folder;
}

// The order matters. Configurations and paint schemes are read before the list boxes are measured,
// and the base window opens before the sort, because RebuildViews does nothing while the window is
// hidden. The display mode is applied before RestoreSelection, which asks which view is shown.
// Never-flown is refilled before sorting, so the folder comes up with current members.
void qzmodelloaderwindow::Open()
{
    m_Loader->flight_times = s_FlightTimes;
    // A maximised window already has its size and is left alone.
    if (!IsMaximized())
    {
        FitToScreen();
    }
    m_ScalingBox->Open();
    const qzsettings_model& settings = qzsim::GetSettings().GetModelSettings(m_Pilot);
    for (qzmodelentry* entry : m_Loader->models)
    {
        // Read again on each opening, because Close released the previews.
        entry->FindConfigurations();
        entry->LoadPaintSchemes();
        // Only the pilot's own aircraft takes over the stored configuration and paint scheme; the
        // others are not touched by the settings.
        if (IsPilotsAircraft(*entry))
        {
            entry->SelectConfiguration(settings.model_config);
            entry->SelectPaintScheme(settings.model_paint);
        }
    }
    FitListWidths();
    qzguiwindow::Open();
    ApplyDisplayMode();
    qzmodelloader_FillNeverFlown(*m_Loader);
    SortCurrentFolder();
    RestoreSelection();
    // Applies when nothing is selected yet and the pilot's aircraft is not in the current folder.
    // ChooseFolder returns early if the first folder is already current, so the selection is
    // restored here in either case.
    if (m_Selected == nullptr && !m_FolderEntries.IsEmpty())
    {
        ChooseFolder(m_FolderEntries[0]->GetFolder());
        RestoreSelection();
    }
    UpdateScaling();
}

void qzmodelloaderwindow::Close()
{
    // The popup is closed along with the window, so it cannot be left open over a hidden picker.
    m_Popup->Close();
    qzguiwindow::Close();
    ReleasePreviews();
}

// Drops the references held by the preview pictures and by the models. The models themselves stay,
// with their chosen configuration and paint scheme, so m_Selected remains usable by AfterLoad once
// the window has closed.
void qzmodelloaderwindow::ReleasePreviews()
{
    // The list's rows keep their thumbnails until the next Open rebuilds them: a row may be the sender of the
    // event that closes the window.
    m_Preview->SetTexture(qztexture_ref(), m_PreviewSize, m_PreviewSize);
    for (qzguipicture* picture : m_PaintPictures)
    {
        picture->SetTexture(qztexture_ref(), 64, 64);
    }
    for (qzmodelentry* entry : m_Loader->models)
    {
        entry->ReleasePreviews();
    }
}

void qzmodelloaderwindow::OnCancel()
{
    // Only closes. The folders are saved by AfterCancel, which the action added in Build runs
    // afterwards.
    Close();
}

// Handles one sender per call and returns after its branch. The event number is not passed in, so
// the sender's identity alone decides, which is why the connections name the widget itself as
// their argument.
void qzmodelloaderwindow::OnChildEvent(qzguiobject* sender)
{
    if (sender == nullptr)
    {
        return;
    }
    if (sender == qzgui_Root)
    {
        // A maximised window sends itself event 64 instead of being fitted, as FitToScreen would
        // give it the size of a normal window.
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
        // The table reports a header click and a row choice with the same event; an open sort
        // request tells them apart. The request is cleared first, so the next event counts as a
        // row choice.
        if (m_Details->IsSortRequested())
        {
            m_Details->ClearSortRequested();
            SortCurrentFolder();
            // Brings the sort box in line with the clicked header. Should this selection come back
            // here as an event, its column already sorts, and the branch for the sort entries ends
            // it.
            SelectListEntry(*m_SortList, m_Details->GetSortColumn());
            return;
        }
        SelectVisible(m_Details->GetSelectedIndex());
        return;
    }
    if (sender == m_Thumbnails)
    {
        SelectVisible(SelectedIndex(*m_Thumbnails));
        return;
    }
    if (sender == m_SizeSlider || sender == m_MassSlider || sender == m_StallSlider)
    {
        // Moving a slider changes just the labels. The factors are stored when AfterLoad runs, so
        // cancelling leaves the stored ones alone.
        UpdateScalingLabels();
        return;
    }
    if (sender == m_DisplayMode)
    {
        // Both views are already filled, so changing the mode needs no rebuild; only the selection
        // has to be set in the view that is now open.
        ApplyDisplayMode();
        RestoreSelection();
        return;
    }
    if (sender == m_AddFavorite)
    {
        if (m_Selected != nullptr)
        {
            qzmodelloader_AddFavorite(*m_Loader, m_Selected);
        }
        return;
    }
    if (sender == m_RemoveFavorite)
    {
        if (m_Selected != nullptr)
        {
            qzmodelloader_RemoveFavorite(*m_Loader, m_Selected->name);
            // The views need rebuilding only if the favourites are on display. m_Selected stays as
            // it is, because the model leaves the folder, not the loader.
            if (m_Loader->current_folder == m_Loader->favorites)
            {
                RebuildViews();
            }
        }
        return;
    }
    if (sender == m_ConfigurationList)
    {
        const int32_t index = ListSelection(*m_ConfigurationList);
        // Filling the box from code can also raise this event. An empty selection gives -1 and an
        // index equal to the stored one means no change, so neither of them goes further.
        if (m_Selected != nullptr && index >= 0 && uint32_t(index) != m_Selected->selected_configuration)
        {
            m_Selected->selected_configuration = uint32_t(index);
            // The new index is stored first, since the three calls read it: the description, the
            // scaling key and the figures in the row all depend on the chosen configuration.
            SyncConfiguration();
            UpdateScaling();
            ShowSelectedFigures();
        }
        return;
    }
    if (sender == m_PaintSchemeList)
    {
        const int32_t index = ListSelection(*m_PaintSchemeList);
        // As with configurations, this stops an event raised by SyncPaintScheme's own selection
        // from leading back into it.
        if (m_Selected != nullptr && index >= 0 && uint32_t(index) != m_Selected->selected_paint_scheme)
        {
            m_Selected->selected_paint_scheme = uint32_t(index);
            SyncPaintScheme();
        }
        return;
    }
    for (uint64_t k = 0; k < m_SortEntries.count; ++k)
    {
        if (sender == m_SortEntries[k])
        {
            // The list's change event then sorts the folder (above), unless this column already sorts.
            if (m_Details->GetSortColumn() != int32_t(k))
            {
                m_Details->SortByColumn(int(k));
            }
            return;
        }
    }
    // A folder entry arrives here through the connection made when the folder pane was built.
    for (qzeasymodelfolder* entry : m_FolderEntries)
    {
        if (sender == entry)
        {
            ChooseFolder(entry->GetFolder());
            return;
        }
    }
}

void qzmodelloaderwindow::ChooseFolder(qzmodelfolder* folder)
{
    // Choosing the current folder again, or none, leaves the views and the selection untouched.
    if (!qzmodelloader_ChooseFolder(*m_Loader, folder))
    {
        return;
    }
    SortCurrentFolder();
    // The folder's first model is shown, without a highlighted row, unless the pilot's aircraft is listed.
    if (m_Details->IsShown())
    {
        // An empty folder has no row 0, so nothing is selected and m_Selected keeps the model it
        // had.
        if (qzguiselectorframe* row = RowOf(*m_Details, 0))
        {
            m_Details->GetTable()->GetGroup()->Select(row);
        }
        m_Details->SendEvent(56, nullptr);
        m_Details->SendEvent(59, nullptr);
    }
    if (m_ThumbnailBox->IsShown())
    {
        if (qzguiselectorframe* thumbnail = ThumbnailOf(*m_Thumbnails, 0))
        {
            m_Thumbnails->GetGroup()->Select(thumbnail);
        }
        m_Thumbnails->SendEvent(56, nullptr);
        m_Thumbnails->SendEvent(59, nullptr);
    }
    // Comes last, so the pilot's aircraft takes precedence over the first model when the folder
    // lists it.
    RestoreSelection();
}

void qzmodelloaderwindow::SortCurrentFolder()
{
    // Sorting now answers any open request of the headers, so the next change of the list is a row choice.
    m_Details->ClearSortRequested();
    qzmodelfolder* folder = m_Loader->current_folder;
    // The recent folder keeps its most-recent-first order.
    if (folder != nullptr && folder != m_Loader->recent && folder->models.count > 1)
    {
        // A negative column, meaning that none sorts, becomes 0 and so sorts by name. Below, a
        // direction of zero counts as ascending.
        m_Loader->sort_key = std::max(0, m_Details->GetSortColumn());
        m_Loader->sort_direction = m_Details->GetSortDirection() < 0 ? -1 : 1;
        // Taking the address of element 0 needs a filled list, which the count check above
        // guarantees.
        qzmodelentry** first = &folder->models[0];
        const qzmodelloader& loader = *m_Loader;
        // Stable, so equal entries keep their previous order: sorting by name and then by mass
        // leaves models of equal mass in name order. The folder's own list is rearranged, so the
        // favourites are also saved in the order last shown.
        std::stable_sort(first, first + folder->models.count,
                         [&loader](const qzmodelentry* a, const qzmodelentry* b)
                         { return qzmodelloader_CompareEntries(loader, a, b) < 0; });
    }
    // Runs for unsorted folders too, because callers rely on it to show a newly chosen or refilled
    // folder.
    RebuildViews();
}

// Empties the table, the thumbnails and m_Visible together and refills them in folder order, which
// is what keeps their indexes equal. Row and thumbnail pointers obtained earlier must not be used
// after this; m_Selected is safe to keep since it points to a model of the loader.
void qzmodelloaderwindow::RebuildViews()
{
    if (!IsShown() || m_Loader->current_folder == nullptr)
    {
        return;
    }
    m_Details->ResetScrollBars();
    m_ThumbnailBox->ResetScrollBars();
    m_Details->GetTable()->Clear();
    m_Thumbnails->Clear();
    m_Visible.Clear();
    for (qzmodelentry* entry : m_Loader->current_folder->models)
    {
        AddListEntry(entry);
    }
    m_Details->InvalidateLayout();
    m_Thumbnails->InvalidateLayout();
    // The layout is brought up to date here, before callers go on to select rows in the new
    // content.
    Relayout();
}

// Joins the parts into two lines. Name N, scale S, span W and mass M give N on the first line and
// (S) W M on the second; with an empty scale the second line is a space followed by W M.
qzstring qzmodelloaderwindow::ThumbnailCaption(const qzstring& displayName, const qzstring& scale, const qzstring& span,
                                               const qzstring& mass)
{
    qzstring caption = displayName;
    caption =
        scale.IsEmpty() ? caption.Concat(Ascii("\n ")) : caption.Concat(Ascii("\n(")).Concat(scale).Concat(Ascii(") "));
    return caption.Concat(span).ConcatChar(u' ').Concat(mass);
}

// Updates the span and mass of the selected model in place after a configuration change, which
// avoids a rebuild and with it the loss of scroll position and selection.
void qzmodelloaderwindow::ShowSelectedFigures()
{
    int64_t index = -1;
    // Without a selection the loop does not run and the index stays -1. The same happens when the
    // selected model is not in the folder on display, and then there is no row to update.
    for (uint64_t i = 0; i < m_Visible.count && m_Selected != nullptr; ++i)
    {
        index = m_Visible[i] == m_Selected ? int64_t(i) : index;
    }
    if (index < 0)
    {
        return;
    }
    const modelinformation* info = m_Selected->GetPrimaryInfo();
    const modelinformation* figures = m_Selected->GetSelectedInfo();
    const qzstring span = FormatSpan(figures != nullptr ? figures->m_WingSpan : 0.0);
    const qzstring mass = FormatMass(figures != nullptr ? figures->m_Mass : 0.0);
    qzguitable* table = m_Details->GetTable();
    const qzguiselectablegroup* rows = table != nullptr ? table->GetGroup() : nullptr;
    if (rows != nullptr && uint64_t(index) < rows->GetMembers().count)
    {
        // The group's members and the table's rows are separate lists, so the row is located by
        // pointer; the cell lookup needs its number in the table.
        const qzguiframe* row = rows->GetMembers()[uint64_t(index)];
        const qzlist<qzguiframe*>& tableRows = table->GetRows();
        for (uint64_t r = 0; r < tableRows.count; ++r)
        {
            if (tableRows[r] != row)
            {
                continue;
            }
            for (const auto& [cellColumn, text] :
                 {std::pair<int, const qzstring*>{kSpanColumn, &span}, {kMassColumn, &mass}})
            {
                if (qzguiitem* cell = table->GetCellItem(cellColumn, int(r)))
                {
                    cell->SetText(*text);
                }
            }
        }
    }
    // The caption is one text, so it is composed anew as a whole. Name and scale come from the
    // primary information, as in AddListEntry, while span and mass follow the selected
    // configuration.
    if (qzguiiconframe* thumbnail = IconOf(ThumbnailOf(*m_Thumbnails, index)))
    {
        const qzstring displayName = info != nullptr ? info->m_DisplayName : m_Selected->name;
        thumbnail->SetText(
            ThumbnailCaption(displayName, FormatScale(info != nullptr ? info->m_Scale : 1.0), span, mass));
    }
}

// Adds one model to m_Visible, the table and the thumbnails. The three must grow together, because
// SelectVisible and RestoreSelection use an index from one of them in the others.
void qzmodelloaderwindow::AddListEntry(qzmodelentry* entry)
{
    m_Visible.PushBack(entry);
    const modelinformation* info = entry->GetPrimaryInfo();
    const int32_t bits = entry->GetCategoryBits();
    // A model without primary information is listed under its folder name.
    const qzstring displayName = info != nullptr ? info->m_DisplayName : entry->name;
    // Size and mass are the selected configuration's: a saved heavy one weighs what it was saved with.
    const modelinformation* figures = entry->GetSelectedInfo();
    const qzstring span = FormatSpan(figures != nullptr ? figures->m_WingSpan : 0.0);
    const qzstring mass = FormatMass(figures != nullptr ? figures->m_Mass : 0.0);
    const qzstring scale = FormatScale(info != nullptr ? info->m_Scale : 1.0);
    // The order is that of the columns, and kSpanColumn and kMassColumn depend on it.
    const qzstring texts[kColumnCount] = {FormatName(displayName, bits),
                                          FormatType(bits),
                                          span,
                                          mass,
                                          scale,
                                          FormatTime(entry->GetFlightTime(m_Loader->flight_times))};
    m_Details->AddRow(texts, kLoaderTextColour);
    // Rows and thumbnails get the same connections, so the popup and the double click work alike
    // in both views.
    const auto bind = [this](qzguiobject* item)
    {
        qzguiobject_Connect(item, 7, m_Popup, 32);
        qzguiobject_Connect(item, 33, m_Popup, 33);
        // A double click selects the model first, so Load finds it.
        qzguiobject_Connect(item, 6, item, 5);
        qzguiobject_Connect(item, 6, this, 46);
    };
    if (qzguiselectorframe* row = m_Details->GetLastRow())
    {
        bind(row);
    }

    auto* picture = new qzguipicture;
    // The first preview is the large picture; the remaining ones are candidates for the small
    // pictures laid over it.
    picture->SetTexture(entry->previews.IsEmpty() ? qztexture_ref() : entry->previews[0], kThumbnailSize,
                        kThumbnailSize);
    picture->SetNaturalSize(kThumbnailSize, kThumbnailSize);
    std::vector<const qztexture*> previews;
    for (uint64_t i = 1; i < entry->previews.count; ++i)
    {
        previews.push_back(TextureOf(entry->previews[i]));
    }
    std::vector<int32_t> chosen(previews.size());
    const int32_t shown =
        ChooseSmallPreviews(previews.data(), int32_t(previews.size()), nullptr, kThumbnailPictures, chosen.data());
    for (int32_t i = 0; i < shown; ++i)
    {
        auto* scheme = new qzguipicture;
        // The candidates were collected from preview 1 onwards, so a chosen index is one too low
        // for the full list: chosen 0 is preview 1, chosen 2 is preview 3.
        scheme->SetTexture(entry->previews[uint64_t(chosen[size_t(i)]) + 1], kThumbnailSchemeSize,
                           kThumbnailSchemeSize);
        scheme->SetNaturalSize(kThumbnailSchemeSize, kThumbnailSchemeSize);
        scheme->shadow_x = 1.0f;
        scheme->shadow_y = -1.0f;
        scheme->shadow_colour = kPreviewShadowColour;
        picture->AddChild(scheme, 19, {0, 0, 0, -4}, 1);
    }
    auto* thumbnail = new qzguiiconframe(picture, ThumbnailCaption(displayName, scale, span, mass), 4);
    m_Thumbnails->AddChild(thumbnail, 4, {}, 1);
    // The list wraps the thumbnail in an entry of its own, and that entry is what gets connected.
    // It is the last one, at the index of the model just added.
    if (qzguiselectorframe* frame = ThumbnailOf(*m_Thumbnails, int64_t(m_Visible.count) - 1))
    {
        bind(frame);
    }
}

void qzmodelloaderwindow::SelectVisible(int32_t index)
{
    // An index of -1 or one past the end keeps the previous selection instead of clearing it.
    if (index < 0 || uint64_t(index) >= m_Visible.count)
    {
        return;
    }
    m_Selected = m_Visible[uint64_t(index)];
    ShowSelected();
}

void qzmodelloaderwindow::ApplyDisplayMode()
{
    // Index 1 is the detailed list; any other answer, including no choice at all, shows the
    // thumbnails.
    if (m_DisplayMode->GetSelectedIndex() == 1)
    {
        m_ThumbnailBox->Close();
        m_Details->Open();
    }
    else
    {
        m_Details->Close();
        m_ThumbnailBox->Open();
    }
}

// Looks for the pilot's aircraft among the models on display and selects it in the open view. If
// it is not there, an earlier m_Selected stays and is shown again, even when it belongs to another
// folder. With nothing selected at all, Load is disabled.
void qzmodelloaderwindow::RestoreSelection()
{
    Relayout();
    if (m_Loader->current_folder == nullptr)
    {
        return;
    }
    m_ConfigurationList->SendEvent(56, nullptr);
    m_Details->SendEvent(56, nullptr);
    m_Thumbnails->SendEvent(56, nullptr);
    for (uint64_t i = 0; i < m_Visible.count; ++i)
    {
        if (!IsPilotsAircraft(*m_Visible[i]))
        {
            continue;
        }
        // Set directly, so the result does not depend on the view having a row or thumbnail to
        // select.
        m_Selected = m_Visible[i];
        if (m_Details->IsShown())
        {
            if (qzguiselectorframe* row = RowOf(*m_Details, int64_t(i)))
            {
                m_Details->GetTable()->GetGroup()->Select(row);
            }
            m_Details->SendEvent(59, nullptr);
        }
        else
        {
            if (qzguiselectorframe* thumbnail = ThumbnailOf(*m_Thumbnails, int64_t(i)))
            {
                m_Thumbnails->GetGroup()->Select(thumbnail);
            }
            m_Thumbnails->SendEvent(59, nullptr);
        }
        break;
    }
    if (m_Selected != nullptr)
    {
        ShowSelected();
    }
    else
    {
        SetLoadEnabled(false);
    }
}

// Refreshes what depends on the selected model: the popup commands, the Load button, both list
// boxes, the description, the pictures and the sliders. It leaves the row highlight to its
// callers.
void qzmodelloaderwindow::ShowSelected()
{
    if (m_Selected == nullptr)
    {
        return;
    }
    qzmodelentry& entry = *m_Selected;
    // For an absent model IndexOf gives a value not below the count, so the comparison means that
    // the model is listed. Only one of the two popup commands is then enabled.
    const bool favourite = m_Loader->favorites != nullptr &&
                           m_Loader->favorites->models.IndexOf(m_Selected) < m_Loader->favorites->models.count;
    qzguiobject_SetEnabled(m_RemoveFavorite, favourite);
    qzguiobject_SetEnabled(m_AddFavorite, !favourite);
    SetLoadEnabled(true);

    const auto fill = [](qzguilistbox& box, const qzlist<qzstring>& names)
    {
        qzguiobject_SetEnabled(&box, true);
        box.GetList()->Clear();
        // The old text is cleared separately, or a model without names would still show the
        // previous model's choice.
        box.SetText(qzstring());
        for (const qzstring& name : names)
        {
            box.AddItem(name);
        }
        // With fewer than two names there is nothing to choose, so the box is disabled.
        qzguiobject_SetEnabled(&box, names.count >= 2);
    };
    qzlist<qzstring> configurations;
    for (uint64_t i = 0; i < entry.configuration_infos.count; ++i)
    {
        // Kept in the order of configuration_infos, so that an index in the box can be stored
        // directly as selected_configuration.
        configurations.PushBack(ConfigurationText(entry, i));
    }
    fill(*m_ConfigurationList, configurations);
    fill(*m_PaintSchemeList, entry.paint_scheme_display_names);
    // Runs after the boxes are filled, because it selects entries in them.
    SyncConfiguration();
    SyncPaintScheme();
    UpdateScaling();
}

qzstring qzmodelloaderwindow::ConfigurationText(const qzmodelentry& entry, uint64_t index)
{
    const qzstring& name = entry.configuration_infos[index]->m_DisplayName;
    // The first configuration is marked as the standard one: its name, a space and the localised
    // word.
    return index == 0 ? name.ConcatChar(u' ').Concat(qzmodelloader_StandardText.GetText()) : name;
}

// Takes the widest name of any model, but not less than kListWidth. If the longest needs 300
// pixels, both boxes become 300 wide and the column 300 + 24 = 324.
void qzmodelloaderwindow::FitListWidths()
{
    // Sized for every model at once, so that the column keeps its width from one selection to the next.
    int32_t width = kListWidth;
    for (const qzmodelentry* entry : m_Loader->models)
    {
        for (uint64_t i = 0; i < entry->configuration_infos.count; ++i)
        {
            width = std::max(width, m_ConfigurationList->WidthToShow(ConfigurationText(*entry, i)));
        }
        for (const qzstring& name : entry->paint_scheme_display_names)
        {
            width = std::max(width, m_PaintSchemeList->WidthToShow(name));
        }
    }
    for (qzguilistbox* box : {m_ConfigurationList, m_PaintSchemeList})
    {
        box->SetNaturalSize(width, 20);
    }
    // The column keeps that width: fitted to its children it took the preview's, and the boxes that stretch to it
    // never asked for more.
    m_LeftColumn->SetSizing(0, 2);
    m_LeftColumn->SetNaturalSize(width + kColumnSlack, -1);
}

void qzmodelloaderwindow::SyncConfiguration()
{
    if (m_Selected == nullptr)
    {
        return;
    }
    SelectListEntry(*m_ConfigurationList, int64_t(m_Selected->selected_configuration));
    ShowDescription();
    // The stall slider has a meaning just for models that carry this bit, so its box is disabled
    // for the others.
    qzguiobject_SetEnabled(m_StallBox, (m_Selected->GetCategoryBits() & kExtendedStall) != 0);
}

// Needs a selected model; SyncConfiguration has checked that.
void qzmodelloaderwindow::ShowDescription()
{
    const qzmodelentry& entry = *m_Selected;
    // Covers a model without configurations, where even index 0 is out of range; the text is
    // cleared so the previous model's description does not remain.
    if (entry.selected_configuration >= entry.configuration_infos.count)
    {
        m_Description->SetText(qzstring());
        return;
    }
    const modelinformation& info = *entry.configuration_infos[entry.selected_configuration];
    m_Description->SetText(modelinformation::GetDescriptionIn(info, CurrentLanguage()));
}

void qzmodelloaderwindow::SyncPaintScheme()
{
    if (m_Selected == nullptr)
    {
        return;
    }
    qzmodelentry& entry = *m_Selected;
    SelectListEntry(*m_PaintSchemeList, int64_t(entry.selected_paint_scheme));
    const qztexture_ref& selected = entry.GetSelectedPreview();
    m_Preview->SetTexture(selected, m_PreviewSize, m_PreviewSize);
    // The small pictures are cleared and closed first, so a model with fewer paint schemes does
    // not keep those of the one before.
    for (qzguipicture* picture : m_PaintPictures)
    {
        picture->SetTexture(qztexture_ref(), 64, 64);
        picture->Close();
    }
    std::vector<const qztexture*> previews;
    for (const qztexture_ref& preview : entry.previews)
    {
        // Plain pointers are enough here, because the entry's own references keep the textures
        // alive during the choice.
        previews.push_back(TextureOf(preview));
    }
    int32_t chosen[kPaintPictures] = {};
    const int32_t shown =
        ChooseSmallPreviews(previews.data(), int32_t(previews.size()), TextureOf(selected), kPaintPictures, chosen);
    for (int32_t i = 0; i < shown; ++i)
    {
        // The candidates include preview 0, so a chosen index fits the list as it is, without the
        // shift used in AddListEntry.
        m_PaintPictures[i]->SetTexture(entry.previews[uint64_t(chosen[i])], 64, 64);
        m_PaintPictures[i]->Open();
    }
    qzguiobject_SetEnabled(m_Preview, true);
}

// Sets the range from the model's category first, then loads the stored factors for this model and
// configuration. Without a selection it uses category bits of 0 and the default factors.
void qzmodelloaderwindow::UpdateScaling()
{
    const int32_t bits = m_Selected != nullptr ? m_Selected->GetCategoryBits() : 0;
    double minimum = 0.5;
    double maximum = 2.0;
    GetScalingRange(bits, minimum, maximum);
    // The captions know two ranges: a minimum of 0.5 is labelled 50% to 200%, and a higher one 75%
    // to 150%. Another range from GetScalingRange would need captions of its own.
    const bool helicopter = minimum > 0.5;
    for (qzguislider<double>* slider : {m_SizeSlider, m_MassSlider})
    {
        ApplySliderRange(*slider, minimum, maximum, Ascii(helicopter ? "75%" : "50%"),
                         Ascii(helicopter ? "150%" : "200%"));
    }
    qzsim_scaling scaling;
    if (m_Selected != nullptr)
    {
        scaling = qzsim::GetAircraftScaling(GetScalingKey(m_Selected), qzsim::GetUserConfigFolder());
    }
    const double values[3] = {scaling.size, scaling.mass, scaling.stall};
    // Same order as the values above; the loop pairs them by index.
    qzguislider<double>* sliders[3] = {m_SizeSlider, m_MassSlider, m_StallSlider};
    for (int i = 0; i < 3; ++i)
    {
        // Placed directly: a stored factor near 1 is kept, not snapped onto the marker as a drag would be.
        sliders[i]->SetValue(values[i]);
        // The position comes from the value read back from the editor rather than from the stored
        // one, so the button agrees with what the editor holds.
        sliders[i]->GetButton()->SetPosition(sliders[i]->ValueToPosition(sliders[i]->GetValueEditor()->GetValue()));
        sliders[i]->PlaceMarker();
    }
    UpdateScalingLabels();
}

void qzmodelloaderwindow::UpdateScalingLabels()
{
    const modelinformation* info = m_Selected != nullptr ? m_Selected->GetSelectedInfo() : nullptr;
    // Without a selected configuration there is no span or mass to scale, and the old labels stay.
    if (info == nullptr)
    {
        return;
    }
    const double size = m_SizeSlider->GetValueEditor()->GetValue();
    const double mass = m_MassSlider->GetValueEditor()->GetValue();
    m_SizeLabel->SetText(FormatSizeLabel(info->m_WingSpan, size));
    // The mass label takes the size factor as well as the mass factor, so moving the size slider
    // must refresh both labels.
    m_MassLabel->SetText(FormatMassLabel(info->m_Mass, size, mass));
}

// Model A with configuration B gives A/B, so factors are kept for each configuration separately.
// UpdateScaling reads and AfterLoad writes under this key, and both must build it here.
qzstring qzmodelloaderwindow::GetScalingKey(const qzmodelentry* entry)
{
    if (entry == nullptr)
    {
        return qzstring();
    }
    return entry->name.ConcatChar(u'/').Concat(entry->GetSelectedConfiguration());
}

// First half of loading. Without a selection the window stays open. The model enters the recent
// folder and the folders are saved before the window closes.
void qzmodelloaderwindow::OnOK()
{
    if (m_Selected == nullptr)
    {
        return;
    }
    qzmodelloader_AddToRecent(*m_Loader, m_Selected->name);
    Close();
}

// Second half of loading, run by the action added in Build after OnOK. It depends on m_Selected
// and the slider values surviving Close, which they do, since closing releases only the previews.
void qzmodelloaderwindow::AfterLoad()
{
    if (m_Selected == nullptr)
    {
        return;
    }
    qzsettings_simulator& settings = qzsim::GetSettings();
    qzsettings_model chosen = m_Selected->FillModelSettings();
    (m_Pilot == 1 ? settings.model_settings1 : settings.model_settings0).Assign(chosen);
    // The three values are given in the order size, mass, stall.
    qzsim::SetAircraftScaling(GetScalingKey(m_Selected),
                              {m_SizeSlider->GetValueEditor()->GetValue(), m_MassSlider->GetValueEditor()->GetValue(),
                               m_StallSlider->GetValueEditor()->GetValue()},
                              qzsim::GetUserConfigFolder());
    qzsimplayer* pilot = qzsim::GetPlayer(m_Pilot);
    if (pilot != nullptr)
    {
        // The pose is kept unless the pilot is looking through the fixed view. The flag travels as
        // 1.0 or 0.0 because the posted call carries a double.
        const bool keepPose = pilot->GetActiveView() != &pilot->GetFixedView();
        // A full arena drops the load; the choice and the scaling are stored already.
        qzsim::PostCall([](void* context, double keep)
                        { qzsim::LoadPlayerAircraft(static_cast<qzsimplayer*>(context)->GetSlot(), keep != 0.0); },
                        pilot, keepPose ? 1.0 : 0.0);
    }
    // Stores the favourites and recent models with the configuration and paint scheme chosen in
    // this session.
    qzmodelloader_SaveFolders(*m_Loader);
}

void qzmodelloaderwindow::AfterCancel()
{
    // Cancelling drops the choice of aircraft, but changes made to the favourites are kept.
    qzmodelloader_SaveFolders(*m_Loader);
}

// Returned as the base window type; functions that receive such a pointer find the picker again
// with dynamic_cast. The window is deleted through qzmodelloader_Destroy.
qzguiwindow* qzmodelloader_CreateWindow(int32_t minWidth, int32_t minHeight)
{
    return new qzmodelloaderwindow(minWidth, minHeight);
}

void qzmodelloader_Open(qzmodelloaderwindow& window)
{
    window.Open();
}

void qzmodelloader_Close(qzmodelloaderwindow& window)
{
    window.Close();
}

void qzmodelloader_OnEvent(qzmodelloaderwindow& window, qzguiobject* sender)
{
    window.OnChildEvent(sender);
}

void qzmodelloader_OnOk(qzmodelloaderwindow& window)
{
    window.OnOK();
}

void qzmodelloader_OnLoad(qzmodelloaderwindow& window)
{
    window.AfterLoad();
}

void qzmodelloader_OnCancel(qzmodelloaderwindow& window)
{
    window.AfterCancel();
}

void qzmodelloader_Destroy(qzmodelloaderwindow* window)
{
    delete window;
}

void qzmodelloader_OpenForPilot(int32_t pilot)
{
    auto* window = dynamic_cast<qzmodelloaderwindow*>(qzsimgui::GetSlots().aircraft_window);
    // Accepts pilots 0 and 1, and does nothing while the aircraft slot holds no picker.
    if (window == nullptr || pilot < 0 || pilot > 1)
    {
        return;
    }
    // The pilot is set before the event, because Open compares the models with that pilot's
    // settings.
    window->SetPilot(pilot);
    window->SendEvent(32, nullptr);
}

// Fills the picker's folders once the scan in Build is done. The order of the calls is the order
// in the folder pane: the kind folders, favourites, recent, never flown.
void qzmodelloader_AddFolders(qzguiwindow* window, const qzstring& configFolder)
{
    auto* picker = dynamic_cast<qzmodelloaderwindow*>(window);
    if (picker == nullptr)
    {
        return;
    }
    qzmodelloader& loader = picker->GetLoader();
    // Icon, bits and name are paired by index from two tables, so a folder added to one needs an
    // entry at the same place in the other.
    for (int32_t i = 0; i < qzsimgui::kAircraftFolderCount; ++i)
    {
        const qzsimgui::aircraft_folder& kind = qzsimgui::kAircraftFolders[i];
        qzmodelloader_AddFolder(loader, *qzmodelloader_FolderTexts[i], int32_t(kind.required_bits),
                                int32_t(kind.excluded_bits), Ascii(kind.icon));
    }
    qzmodelloader_AddFavoritesFolder(loader, configFolder, Ascii("folder_favorite_aircraft.qzc"));
    qzmodelloader_AddRecentFolder(loader, configFolder, Ascii("folder_recent_aircraft.qzc"));
    // Set before the never-flown folder is added, since that call fills the folder at once from
    // these times.
    loader.flight_times = s_FlightTimes;
    qzmodelloader_AddNeverFlownFolder(loader, qzmodelloader_NeverFlownText, Ascii("NeverFlown"));
    // Comes last, because the pane gets entries just for folders that exist now, and it selects
    // the first of them at the end.
    qzmodelloader_CreateFolderWindow(loader, *picker->GetFolderList(), *picker, picker->GetFolderEntries());
}

// Keeps the pointer and does not copy the table, so the table has to stay valid as long as the
// picker may use it.
void qzmodelloader_SetFlightTimes(const qzflighttimes* times)
{
    s_FlightTimes = times;
}
