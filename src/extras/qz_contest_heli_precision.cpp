/*
 * Runs a helicopter precision contest for one pilot, from the menu entry to the final score.
 * CreateWindow makes the window once and adds an entry to the current menu bar; Open copies the
 * scenery's course pointers and has one selected, built and started. During a run, Update asks the
 * course's Evaluate for an event code, Act turns it into messages, sounds and state changes, and
 * FinishRun totals up. The clock and its running flag live in the framework's shared state, while
 * level, totals and the run flags live in the course. m_Current is null whenever no course is in
 * play.
 */
#include "extras/qz_contest_heli_precision.h"

#include "core/numerics/qzvector4f.h"
#include "core/strings/qzlocalizedtext.h"
#include "core/strings/qzstring.h"
#include "core/sys/qzsysdebug.h"
#include "extras/qz_autopilot.h"
#include "extras/qz_extras_console.h"
#include "extras/qz_extras_scorepanel.h"
#include "extras/qz_scenery_extras.h"
#include "extras/qz_scenery_heliprecision.h"
#include "extras/qz_scenery_heliprecision_list.h"
#include "gui/base/qzgui_formatduration.h"
#include "gui/base/qzgui_root.h"
#include "gui/base/qzgui_state.h"
#include "gui/base/qzguiaction.h"
#include "gui/base/qzguiframe.h"
#include "gui/base/qzguitext.h"
#include "gui/dialogs/qzguimenubar.h"
#include "gui/dialogs/qzguipulldown.h"
#include "gui/dialogs/qzguipulldownselector.h"
#include "gui/dialogs/qzguitips.h"
#include "gui/widgets/qzguibutton.h"
#include "gui/widgets/qzguicheckbox.h"
#include "gui/widgets/qzguilistbox.h"
#include "gui/widgets/qzguiselectablegroup.h"
#include "gui/widgets/qzguiselectorframe.h"
#include "gui/widgets/qzguiselectorlist.h"
#include "physics/model/modelinformation.h"
#include "sim/qzsim_followedmodel.h"
#include "sim/qzsim_players.h"
#include "sim/qzsimplayer.h"

#include <algorithm>
#include <cstdio>

namespace
{
constexpr char kHeliContext[] = "qz_heli_precision";
QZ_LOCALIZED_TEXT(s_HeliMenu, kHeliContext, "ML_HeliPrecision", "Heli Precision Flight");
QZ_LOCALIZED_TEXT(s_HeliNeedsHeli, kHeliContext, "ML_NeedsHeli", "(helicopter required)");
QZ_LOCALIZED_TEXT(s_HeliNeedsScenery, kHeliContext, "ML_NeedsOtherScenery", "(unavailable in scenery)");
// The window's texts, addressed by position.
QZ_LOCALIZED_TEXT(s_HeliTitle, kHeliContext, "none", "Heli Precision Flight");
QZ_LOCALIZED_TEXT(s_HeliIntro, kHeliContext, "none",
                  "Fly the course in minimal time. Red ball grounded, blue ball airborne.");
QZ_LOCALIZED_TEXT(s_HeliReady, kHeliContext, "none", "Ready for Heli Precision Contest");
QZ_LOCALIZED_TEXT(s_HeliFlyAcross, kHeliContext, "none", "Fly across Start Line.");
QZ_LOCALIZED_TEXT(s_HeliTimingStarted, kHeliContext, "none", "Timing Started.");
QZ_LOCALIZED_TEXT(s_HeliTime, kHeliContext, "none", "Time : ");
QZ_LOCALIZED_TEXT(s_HeliScore, kHeliContext, "none", "Score: ");
QZ_LOCALIZED_TEXT(s_HeliPenalty, kHeliContext, "none", "Penalty! ");
QZ_LOCALIZED_TEXT(s_HeliRedLifted, kHeliContext, "none", "red ball left ground!");
QZ_LOCALIZED_TEXT(s_HeliBlueGrounded, kHeliContext, "none", "blue ball touched ground!");
QZ_LOCALIZED_TEXT(s_HeliRedOffTrack, kHeliContext, "none", "red ball left track!");
QZ_LOCALIZED_TEXT(s_HeliOk, kHeliContext, "none", "OK!");
QZ_LOCALIZED_TEXT(s_HeliSkipped, kHeliContext, "none", "Skipped part of Track!");
QZ_LOCALIZED_TEXT(s_HeliGoBack, kHeliContext, "none", "Please go back to avoid disqualification.");
QZ_LOCALIZED_TEXT(s_HeliFinished, kHeliContext, "none", "Contest Finished.");
QZ_LOCALIZED_TEXT(s_HeliShortcut, kHeliContext, "none", "Disqualified! (Shortcutting)");
QZ_LOCALIZED_TEXT(s_HeliDamaged, kHeliContext, "none", "Disqualified! (Model damaged)");
QZ_LOCALIZED_TEXT(s_HeliPerfect, kHeliContext, "none", "Perfect Flight. Point Bonus!");
QZ_LOCALIZED_TEXT(s_HeliTimePenalty, kHeliContext, "none", "Time Penalty: ");
QZ_LOCALIZED_TEXT(s_HeliTotal, kHeliContext, "none", "Total Score: ");
QZ_LOCALIZED_TEXT(s_HeliOptionalPirouette, kHeliContext, "none", "Optional Pirouette.");
QZ_LOCALIZED_TEXT(s_HeliPirouetteDone, kHeliContext, "none", "Pirouette completed.");
QZ_LOCALIZED_TEXT(s_HeliBeginner, kHeliContext, "none", "Beginner");
QZ_LOCALIZED_TEXT(s_HeliAmateur, kHeliContext, "none", "Amateur");
QZ_LOCALIZED_TEXT(s_HeliPro, kHeliContext, "none", "Pro");
// The base window's context keeps these too; the contest keeps its own so that its table stays whole.
QZ_LOCALIZED_TEXT(s_HeliSelectLevel, kHeliContext, "none", "Select Level:");
QZ_LOCALIZED_TEXT(s_HeliHiscore, kHeliContext, "none", "HiScore: ");
QZ_LOCALIZED_TEXT(s_HeliNewHiscore, kHeliContext, "none", "New HiScore: ");
QZ_LOCALIZED_TEXT(s_HeliPoints, kHeliContext, "none", "points");

const qzvector4f kHeliWhite{1.0f, 1.0f, 1.0f, 1.0f};
const qzvector4f kHeliGreen{0.1f, 0.9f, 0.3f, 1.0f};
const qzvector4f kHeliCyan{0.1f, 0.9f, 0.85f, 1.0f};
const qzvector4f kHeliPaleYellow{1.0f, 1.0f, 0.5f, 1.0f};
const qzvector4f kHeliYellow{1.0f, 1.0f, 0.0f, 1.0f};
const qzvector4f kHeliScoreYellow{1.0f, 1.0f, 0.2f, 1.0f};
const qzvector4f kHeliRed{1.0f, 0.1f, 0.1f, 1.0f};

constexpr int kHeliEventClick = 5;
constexpr int kHeliEventChange = 36;
constexpr int kHeliFontSize = 14;
constexpr int32_t kHeliEntryRise = 3; // places the menu entry moves up, to sit with the other contests

// The one window and the entry in the menu bar built last. ForgetWindow nulls both pointers
// without deleting what they point to.
qz_contest_heli_precision* s_HeliWindow = nullptr;
qzguipulldownselector* s_HeliEntry = nullptr;

// The index is the course's level: 0 is Beginner, 2 is Pro. The level list is filled in the same
// order, so a position in it can be used as a level directly.
const qzlocalizedtext* const kLevelNames[qz_scenery_heliprecision::kLevels] = {&s_HeliBeginner, &s_HeliAmateur,
                                                                               &s_HeliPro};

// Returns the position of the selected entry, or -1 when nothing is selected or the anchor is not
// among the members. Callers take a negative result as no choice.
int32_t HeliSelected(const qzguilistbox* box)
{
    const qzguiselectablegroup* group = box->GetList()->GetGroup();
    const uint64_t at = group->GetMembers().IndexOf(group->GetAnchor());
    return group->GetAnchor() != nullptr && at < group->GetMembers().count ? int32_t(at) : -1;
}

// Selecting raises the box's change event; the box shows the entry's text.
void HeliSelect(qzguilistbox* box, int32_t index)
{
    qzguiselectablegroup* group = box->GetList()->GetGroup();
    // An index outside the group leaves both the selection and the box's text as they were.
    if (index < 0 || uint64_t(index) >= group->GetMembers().count)
    {
        return;
    }
    qzguiselectorframe* entry = group->GetMembers()[uint64_t(index)];
    group->Select(entry);
    if (qzguiitem* text = entry->FindTextItem())
    {
        box->SetText(text->GetText());
    }
}

// Null when the pilot's slot has no player or the player's aircraft has no model in the scene, so
// callers must test the result.
qzsim_followedmodel* HeliPilotModel(int32_t pilot)
{
    const qzsimplayer* player = qzsim::GetPlayer(pilot);
    return player != nullptr ? qzsim::FindSceneModel(player->GetAircraftId()) : nullptr;
}

void HeliMessage(const qzstring& text, const qzvector4f& colour)
{
    qz_extras_base::ShowMessage(text, colour, qz_contest_heli_precision::kPilot);
}

// The entry goes before the item kHeliEntryRise places above it in each of its menu's order lists, to sit with
// the other contests; the other items keep their order.
void RaiseEntry(qzguipulldownselector* entry)
{
    qzguiitem* menu = entry->GetParentItem();
    qzguiitemlist* lists[4] = {};
    const int count = menu != nullptr ? menu->GetOrderLists(lists) : 0;
    for (int i = 0; i < count; ++i)
    {
        const uint64_t at = lists[i]->IndexOf(entry);
        // An entry at place 7 goes before the item at place 4 and so ends up at 4. One at place 2
        // stays put, because 2 - 3 would wrap round in unsigned arithmetic. An entry that is not
        // in the list is skipped too.
        if (at < lists[i]->count && at >= uint64_t(kHeliEntryRise))
        {
            qzguiitemlist::MoveBefore(*lists[i], (*lists[i])[at - kHeliEntryRise], static_cast<qzguiitem*>(entry));
        }
    }
}
} // namespace

void qz_contest_heli_precision::CreateWindow()
{
    // May be called again for a new menu bar: the window is made only the first time, the entry
    // each time.
    if (s_HeliWindow == nullptr)
    {
        s_HeliWindow = new qz_contest_heli_precision();
        if (auto* root = dynamic_cast<qzguiframe*>(qzgui_Root))
        {
            root->AddFreeChild(s_HeliWindow, 4, {});
        }
        // The qualified call runs the plain window's Close and not the override of this class,
        // which also ends a contest and hides a course. The new window simply starts out hidden.
        s_HeliWindow->qzguiwindow::Close();
    }
    // Every bar built gets the entry: the window outlives a rebuilt menu bar.
    qzguimenubar* bar = qzguimenubar::GetCurrent();
    if (bar == nullptr || bar->GetLastMenu() == nullptr ||
        qzguimenubar::AddMenuEntry(bar, s_HeliMenu.GetText(), nullptr, qzstring()) == nullptr)
    {
        return;
    }
    // The entry just added is fetched from the end of the last menu. RaiseEntry has to wait until
    // after this, since it may move the entry away from the end.
    s_HeliEntry = bar->GetLastMenu()->GetLastEntry();
    auto* binding = new qzguiaction(kHeliEventClick, nullptr, 0, nullptr);
    binding->SetCallbackD(
        [](void*)
        {
            // The click looks up the static pointer when it happens and holds none of its own, so
            // after ForgetWindow it does nothing.
            if (s_HeliWindow != nullptr)
            {
                s_HeliWindow->Open();
            }
        });
    s_HeliEntry->AddAction(binding);
    RaiseEntry(s_HeliEntry);
}

qz_contest_heli_precision* qz_contest_heli_precision::GetWindow()
{
    return s_HeliWindow;
}

qzguipulldownselector* qz_contest_heli_precision::GetMenuEntry()
{
    return s_HeliEntry;
}

void qz_contest_heli_precision::ForgetWindow()
{
    s_HeliWindow = nullptr;
    s_HeliEntry = nullptr;
}

// The entry is disabled first and enabled only when all checks pass, so every early return leaves
// it disabled. The order decides which note is shown: a scenery without courses is reported before
// an unsuitable model.
void qz_contest_heli_precision::UpdateAvailability()
{
    if (s_HeliEntry == nullptr)
    {
        return;
    }
    qzguiobject_SetEnabled(s_HeliEntry, false);
    const qzsim_followedmodel* model = HeliPilotModel(0);
    // Without a model there is nothing to judge; the entry stays disabled and keeps the note it
    // had.
    if (model == nullptr)
    {
        return;
    }
    const qz_scenery_heliprecision_list* list = qz_scenery_heliprecision_list::GetCurrent();
    if (list == nullptr || list->GetCount() == 0)
    {
        s_HeliEntry->SetNote(s_HeliNeedsScenery.GetText());
        return;
    }
    if ((uint32_t(model->GetFlags()) & modelinformation::kHelicopter) == 0)
    {
        s_HeliEntry->SetNote(s_HeliNeedsHeli.GetText());
        return;
    }
    qzguiobject_SetEnabled(s_HeliEntry, true);
    s_HeliEntry->SetNote(qzstring());
}

void qz_contest_heli_precision::OnCourseListGone()
{
    if (s_HeliWindow != nullptr)
    {
        // Close still hides the parts and detaches the balls through m_Current. It must therefore
        // run before the pointers are dropped, and this method must be called while the courses
        // still exist.
        if (s_HeliWindow->IsShown())
        {
            s_HeliWindow->Close();
        }
        s_HeliWindow->m_Courses.Clear();
        // Close has done this for a shown window; a hidden one skips it, so the pointer is cleared
        // here for both cases.
        s_HeliWindow->m_Current = nullptr;
    }
    if (s_HeliEntry != nullptr)
    {
        qzguiobject_SetEnabled(s_HeliEntry, false);
        s_HeliEntry->SetNote(s_HeliNeedsScenery.GetText());
    }
}

qz_contest_heli_precision::qz_contest_heli_precision()
{
    GetAssistGroup()->Close();
    m_LevelList = new qzguilistbox;
    // Only the width is fixed; the list keeps the height it already has.
    m_LevelList->SetNaturalSize(200, m_LevelList->GetRect().height);
    for (const qzlocalizedtext* levelName : kLevelNames)
    {
        m_LevelList->AddItem(levelName->GetText());
    }
    // The level list and its label go into the frame that holds the course list, so the two
    // choices appear together.
    if (auto* inner = dynamic_cast<qzguiframe*>(GetContestList()->GetParentItem()))
    {
        inner->AddChild(m_LevelList, 14, qzguimargin(4), 1);
        inner->AddChild(new qzguitext(s_HeliSelectLevel.GetText(), 0, kHeliFontSize, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0),
                        14, qzguimargin(4), 1);
    }
    qzguiobject_ConnectWith(m_LevelList, kHeliEventChange, this, kHeliEventChange, m_LevelList);
}

qzstring qz_contest_heli_precision::GetHelpTopic() const
{
    return qzstring("heli_precision");
}

void qz_contest_heli_precision::Open()
{
    const qz_scenery_heliprecision_list* list = qz_scenery_heliprecision_list::GetCurrent();
    if (list == nullptr)
    {
        return;
    }
    // Holds only pointers to the scenery's courses, so it is rebuilt at each opening;
    // OnCourseListGone empties it when the courses go.
    m_Courses.Clear();
    for (uint64_t i = 0; i < list->GetCount(); ++i)
    {
        m_Courses.PushBack(list->GetCourse(i));
    }
    HeliMessage(s_HeliTitle.GetText(), kHeliWhite);
    HeliMessage(s_HeliIntro.GetText(), kHeliCyan);
    qz_extras_base::Open();
    PrepareCourseList();
    // Runs the check box's handler by hand, so that show_helpers takes over the box's present
    // state and the parts of the course just selected are shown.
    OnChildEvent(GetShowHelpers());
}

void qz_contest_heli_precision::PrepareCourseList()
{
    GetScorePanel()->Close();
    qzguilistbox* contests = GetContestList();
    if (contests->GetList()->GetGroup()->GetMembers().count > 0)
    {
        contests->GetList()->Clear();
        contests->SetText(qzstring());
    }
    contests->Close();
    // With a single course there is nothing to choose, so the list stays closed and the course is
    // selected directly. An empty scenery selects null.
    if (m_Courses.GetCount() < 2)
    {
        SelectCourse(m_Courses.GetCount() > 0 ? m_Courses[0] : nullptr);
    }
    else
    {
        contests->Open();
        for (qz_scenery_heliprecision* course : m_Courses)
        {
            contests->AddItem(course->name);
        }
        // Selecting the first entry raises the change event, and OnChildEvent then selects the
        // course. An entry 0 that is already selected is left alone, as selecting it again could
        // build the course and start the run twice.
        if (HeliSelected(contests) != 0)
        {
            HeliSelect(contests, 0);
        }
    }
    GetScorePanel()->Open();
    GetShowHelpersRow()->Close();
    ShowLevel();
}

void qz_contest_heli_precision::SelectCourse(qz_scenery_heliprecision* course)
{
    // The old course is tidied up before the pointer is replaced, or its parts and balls would
    // stay in the scene with nothing here to remove them.
    if (m_Current != nullptr)
    {
        m_Current->SetPartsVisible(false);
        m_Current->DetachBalls();
    }
    m_Current = course;
    if (m_Current != nullptr)
    {
        // The course must be built before Start, which resets it, places the model on it and
        // attaches the balls.
        m_Current->BuildCourse();
        Start();
    }
}

void qz_contest_heli_precision::ShowLevel()
{
    if (m_Current != nullptr)
    {
        // This raises the level list's change event, but OnChildEvent ignores a level equal to the
        // course's own. Showing the level therefore does not restart the run.
        HeliSelect(m_LevelList, m_Current->level);
    }
}

void qz_contest_heli_precision::OnChildEvent(qzguiobject* sender)
{
    if (sender == nullptr)
    {
        return;
    }
    if (sender == GetStartButton())
    {
        Start();
    }
    else if (sender == GetShowHelpers())
    {
        // The tick travels only through this shared flag, which is written first; SetPartsVisible
        // gets true whether the box is ticked or not.
        qz_scenery_extras::show_helpers = GetShowHelpers()->IsChecked();
        if (m_Current != nullptr)
        {
            m_Current->SetPartsVisible(true);
        }
    }
    else if (sender == GetContestList())
    {
        const int32_t index = HeliSelected(GetContestList());
        // Covers both the -1 of an empty selection and a list longer than the copied courses.
        if (index >= 0 && uint64_t(index) < m_Courses.GetCount())
        {
            SelectCourse(m_Courses[uint64_t(index)]);
            ShowLevel();
        }
    }
    else if (sender == GetHelpButton())
    {
        qzguitips_ShowHelp(GetHelpTopic());
    }
    else if (sender == m_LevelList)
    {
        const int32_t level = HeliSelected(m_LevelList);
        // Only a real change gets through. Going from Beginner to Pro, 0 to 2, hides the parts and
        // detaches the balls of the old layout, stores the level, builds the course anew and
        // starts a fresh run.
        if (level >= 0 && m_Current != nullptr && level != m_Current->level)
        {
            m_Current->SetPartsVisible(false);
            m_Current->DetachBalls();
            // The clamp keeps the level a valid index of kLevelNames even if the list had more
            // entries than there are levels.
            m_Current->level = std::min(level, qz_scenery_heliprecision::kLevels - 1);
            m_Current->BuildCourse();
            Start();
        }
    }
}

void qz_contest_heli_precision::Close()
{
    qz_extras_base::Close();
    if (m_Current != nullptr)
    {
        m_Current->SetPartsVisible(false);
        m_Current->DetachBalls();
    }
    // With no current course Update returns at once, so nothing is scored while the window is
    // closed. The base's Close and the clean-up above come first, because the clean-up needs the
    // pointer.
    m_Current = nullptr;
}

void qz_contest_heli_precision::Start()
{
    // SetupRound blanks the second line of pilot 1, so the hint to fly across the start line has
    // to be written after it.
    SetupRound();
    const qzsim::active_player_slots slots = qzsim::GetActivePlayerSlots();
    for (uint64_t i = 0; i < slots.count && i < 2; ++i)
    {
        GetScorePanel()->SetPilotLine(slots.slots[i] + 1, 2, s_HeliFlyAcross.GetText(), kHeliCyan);
    }
    qz_extras_console::Clear();
    HeliMessage(s_HeliReady.GetText(), kHeliWhite);
    // The console keeps no log: a run's start is logged for whoever reads the log afterwards.
    if (m_Current != nullptr)
    {
        // The clamp guards the lookup: a course whose level is outside 0 to 2 is logged with the
        // nearest name instead of reading past the table.
        qzsysdebug::Debug(
            false, "qz_heli_precision", "Ready for Heli Precision Contest: '%s', %s\n", m_Current->name,
            kLevelNames[std::clamp(m_Current->level, 0, qz_scenery_heliprecision::kLevels - 1)]->GetText());
    }
    HeliMessage(s_HeliFlyAcross.GetText(), kHeliCyan);
}

// Puts course, clock, panel and model back to the state before the start line. Without a course it
// changes nothing, so Start can be called at any time.
void qz_contest_heli_precision::SetupRound()
{
    qz_scenery_heliprecision* course = m_Current;
    if (course == nullptr)
    {
        return;
    }
    course->Reset();
    shared_state& state = GetShared();
    // The clock is set to zero and stays stopped until Act receives kStartPassed.
    state.contest_running = 0;
    state.contest_clock = 0.0;

    qz_extras_scorepanel* panel = GetScorePanel();
    panel->SetVisiblePilots(1);
    for (int32_t line = 1; line <= qz_extras_scorepanel::kLines; ++line)
    {
        const bool shown = line <= 2;
        for (qzguitext* text : {panel->GetHeaderLine(line), panel->GetPilotLine(1, line), panel->GetPilotLine(2, line),
                                panel->GetPilotLine(3, line), panel->GetPilotLine(4, line)})
        {
            if (text != nullptr && shown)
            {
                text->Open();
            }
            else if (text != nullptr)
            {
                text->Close();
            }
        }
    }
    SetTitleWithModel(s_HeliTitle.GetText());
    panel->SetHeaderLine(2, s_HeliHiscore.GetText().Concat(FormatNumber("%.0f", course->GetBest())), kHeliYellow);
    panel->SetPilotLine(1, 1, qzstring(), kGreen);
    panel->SetPilotLine(1, 2, qzstring(), kHeliWhite);
    Relayout();
    for (int32_t pilot = 0; pilot < 2; ++pilot)
    {
        // A slot without a model keeps its channels and lines untouched. For the others
        // UpdateScoreLines also writes the common time line, now at zero.
        if (HeliPilotModel(pilot) == nullptr)
        {
            continue;
        }
        if (qz_autopilot* block = qz_autopilot::GetBlock(pilot))
        {
            block->ResetChannels();
        }
        UpdateScoreLines(pilot);
    }
    StepContest(course->start_position, course->contest_rotation, course->viewer_position, course->pano);
    // The balls are attached last, once StepContest has put the model at the start.
    course->AttachBalls();
}

void qz_contest_heli_precision::UpdateScoreLines(int32_t pilot)
{
    qz_extras_scorepanel* panel = GetScorePanel();
    qzstring clock;
    qzgui_FormatDuration(clock, GetShared().contest_clock, 2, 1, 5);
    panel->SetHeaderLine(1, s_HeliTime.GetText().Concat(clock), kHeliWhite);
    // Without a course, or for a pilot outside the course's totals, the line shows 0 instead of
    // reading past the array.
    const double score =
        m_Current != nullptr && pilot >= 0 && pilot < qz_scenery_contest::kRacerCount ? m_Current->total[pilot] : 0.0;
    panel->SetPilotLine(pilot + 1, 1, s_HeliScore.GetText().Concat(FormatNumber("%.0f", score)), kHeliScoreYellow);
}

void qz_contest_heli_precision::Update(int32_t pilot, double dt)
{
    // Only kPilot flies this contest; calls for other pilots change nothing, not even the
    // displayed time.
    if (pilot != kPilot || m_Current == nullptr)
    {
        return;
    }
    // Written before the checks below, so time and score stay on the panel after the run is over.
    UpdateScoreLines(pilot);
    shared_state& state = GetShared();
    const qzsim_followedmodel* model = HeliPilotModel(pilot);
    const int32_t crash = model != nullptr ? model->GetCrashState() : 0;
    // A crash counts only while the clock runs, and the flag keeps it from being reported again on
    // the next update. It stops the clock, ends the run and wipes the total.
    if (state.contest_running != 0 && crash != 0 && !m_Current->damage_disqualified[pilot])
    {
        HeliMessage(s_HeliDamaged.GetText(), kHeliRed);
        m_Current->damage_disqualified[pilot] = true;
        state.contest_running = 0;
        m_Current->run_over[pilot] = true;
        m_Current->total[pilot] = 0.0;
    }
    else if (m_Current->damage_disqualified[pilot] && crash == 0)
    {
        // A repaired model lifts only the disqualification. run_over is left as it is, so the run
        // does not resume.
        m_Current->damage_disqualified[pilot] = false;
    }
    // After a finish or a disqualification by damage the course is no longer evaluated, so no
    // further event can change the score.
    if (m_Current->run_over[pilot])
    {
        return;
    }
    Act(pilot, m_Current->Evaluate(pilot, dt));
}

void qz_contest_heli_precision::Act(int32_t pilot, int32_t code)
{
    qz_extras_scorepanel* panel = GetScorePanel();
    // For events that read the same in both places: the text goes to the console and to the
    // pilot's second line.
    const auto both = [&](const qzstring& text, const qzvector4f& colour)
    {
        HeliMessage(text, colour);
        panel->SetPilotLine(pilot + 1, 2, text, colour);
    };
    // The console gets the prefix, as in "Penalty! red ball left ground!", while the panel shows
    // the reason alone. Points are not touched here; this only reports.
    const auto penalty = [&](const qzstring& text)
    {
        HeliMessage(s_HeliPenalty.GetText().Concat(text), kHeliPaleYellow);
        panel->SetPilotLine(pilot + 1, 2, text, kHeliPaleYellow);
        PlaySound(kSoundPenalty);
    };
    switch (code)
    {
    case qz_scenery_heliprecision::kStartPassed:
        both(s_HeliTimingStarted.GetText(), kHeliGreen);
        PlaySound(kSoundTimingStarted);
        // Crossing the start line sets the flag that marks the run as timed; from here on Update
        // also treats a crash as a disqualification.
        GetShared().contest_running = 1;
        break;
    case qz_scenery_heliprecision::kRedLifted:
        penalty(s_HeliRedLifted.GetText());
        break;
    case qz_scenery_heliprecision::kBlueGrounded:
        penalty(s_HeliBlueGrounded.GetText());
        break;
    case qz_scenery_heliprecision::kRedOffTrack:
        penalty(s_HeliRedOffTrack.GetText());
        break;
    case qz_scenery_heliprecision::kBackOnTrack:
        both(s_HeliOk.GetText(), kHeliGreen);
        PlaySound(kSoundReadyForTurn);
        break;
    case qz_scenery_heliprecision::kGatePassed:
        // A passed gate is silent unless the course now waits for a pirouette, which is only
        // offered and not demanded.
        if (m_Current->pirouette_pending)
        {
            both(s_HeliOptionalPirouette.GetText(), kHeliCyan);
        }
        break;
    // This is a warning and the run goes on: the pilot is asked to turn back, and the console gets
    // both sentences while the panel has room for the first.
    case qz_scenery_heliprecision::kGatesSkipped:
        HeliMessage(s_HeliSkipped.GetText(), kHeliPaleYellow);
        HeliMessage(s_HeliGoBack.GetText(), kHeliPaleYellow);
        panel->SetPilotLine(pilot + 1, 2, s_HeliSkipped.GetText(), kHeliPaleYellow);
        PlaySound(kSoundWarning);
        break;
    case qz_scenery_heliprecision::kPirouetteDone:
        HeliMessage(s_HeliPirouetteDone.GetText(), kHeliGreen);
        PlaySound(kSoundSuccess);
        break;
    case qz_scenery_heliprecision::kFinished:
        both(s_HeliFinished.GetText(), kHeliGreen);
        PlaySound(kSoundFinished);
        FinishRun(pilot);
        break;
    case qz_scenery_heliprecision::kShortcut:
        both(s_HeliShortcut.GetText(), kHeliRed);
        PlaySound(kSoundFail);
        break;
    default:
        break;
    }
}

void qz_contest_heli_precision::FinishRun(int32_t pilot)
{
    shared_state& state = GetShared();
    if (m_Current->perfect)
    {
        HeliMessage(s_HeliPerfect.GetText(), kHeliGreen);
    }
    // With a clock of 75 s, a minimum time of 60 s and 2 points per second the cost is 30. A
    // faster run gives a negative cost and no message. The value serves the message only: the
    // score below is the course's total as it stands, and nothing is subtracted from it here.
    const double cost = (state.contest_clock - m_Current->minumum_time) * m_Current->points_per_second;
    if (cost > 0.001)
    {
        HeliMessage(s_HeliTimePenalty.GetText().Concat(FormatNumber("%.0f", cost)), kHeliScoreYellow);
    }
    const double score = m_Current->total[pilot];
    HeliMessage(s_HeliTotal.GetText().Concat(FormatNumber("%.0f", score)), kHeliWhite);
    UpdateScoreLines(pilot);
    // TrySetBest both compares and reports: only when it returns true is the score announced as a
    // new best and applauded.
    if (m_Current->TrySetBest(score))
    {
        HeliMessage(s_HeliNewHiscore.GetText()
                        .Concat(FormatNumber("%.1f", score))
                        .Concat(qzstring(" "))
                        .Concat(s_HeliPoints.GetText()),
                    kHeliRed);
        PlaySound(kSoundApplause);
    }
    // Ends the run for Update, which from now on returns before Evaluate, so the finish is not
    // handled twice. Start is needed for another run.
    m_Current->run_over[pilot] = true;
    state.contest_running = 0;
}
