/*
 * Walks the user through a run of set-up steps that edit the live controller, and undoes the edits
 * on Cancel. The constructor builds the window and its steps once; a run then picks from them. The
 * qzeasysetup_Start functions keep one order: SetController, which takes the backup, then
 * ResetSequence, AppendStep for the steps wanted, and NextStep to open the first. m_Sequence holds
 * step indices and m_Position the entry now open; NextStep past the last entry sends 46, which
 * ends the run. Cancel arrives as 47, and OnCancel copies the backup over the live controller.
 */
#include "sim/gui/qzeasycalibration.h"

#include "core/memory/qzmemory.h"
#include "gui/base/qzgui_standardtexts.h"
#include "gui/base/qzgui_state.h"
#include "gui/base/qzguitext.h"
#include "gui/dialogs/qzguiprevnextcancelframe.h"
#include "gui/widgets/qzguibutton.h"
#include "gui/widgets/qzguiflat.h"
#include "gui/widgets/qzguiframebox.h"
#include "gui/widgets/qzguipicture.h"
#include "input/qzcontroller_rc.h"
#include "sim/gui/qzeasysetup_texts.h"
#include "sim/gui/qzeasystep1.h"
#include "sim/gui/qzeasystep2.h"
#include "sim/gui/qzeasystep3.h"
#include "sim/gui/qzeasystep4.h"
#include "sim/gui/qzeasystep5.h"
#include "sim/gui/qzeasystep_typeselect.h"
#include "sim/gui/qzguieasystep.h"

#include <string>

namespace
{
// The description column (430) beside the function list's header row with its scroll bar (634), and the room the
// keyboard's mouse-sensitivity box leaves the list.
constexpr int kWidth = 1110;
// What the picture steps need, so that the window keeps one size from step to step.
constexpr int kHeight = 655;

// One column of the function list's header. The title is held by reference, so the localized text
// has to outlive the cell; the width is in pixels.
struct header_cell
{
    const qzlocalizedtext& text;
    int width;
};

// The constructor asks for 0 to 5, each of which has its own class; any other index would get the
// plain base step.
qzguieasystep* MakeStep(qzeasycalibration* wizard, int32_t index)
{
    switch (index)
    {
    case 0:
        return new qzeasystep_typeselect(wizard);
    case 1:
        return new qzeasystep1(wizard);
    case 2:
        return new qzeasystep2(wizard);
    case 3:
        return new qzeasystep3(wizard);
    case 4:
        return new qzeasystep4(wizard);
    case 5:
        return new qzeasystep5(wizard);
    default:
        return new qzguieasystep(wizard, index);
    }
}

qzstring StepNumberText(int64_t value)
{
    const std::string digits = std::to_string(value);
    return qzstring::ConstructFromChars(digits.size(), digits.c_str());
}
} // namespace

qzeasycalibration::qzeasycalibration()
{
    SetNaturalSize(kWidth, kHeight);
    SetTitle(qzeasycalibration_TextTitle.GetText());
    AddCloseButton();
    SetModal(true);

    m_HeaderRow = new qzguiframe;
    m_HeaderRow->SetSizing(4, 4);
    // Invert and Keys/Buttons hold their titles inside the cells' padding (six pixels a side), and the lines' columns
    // below them are as wide.
    const header_cell cells[4] = {{qzeasysetup_TextOutput, 268},
                                  {qzeasysetup_TextInvers, 72},
                                  {qzeasysetup_TextChannelFlatEasy, 140},
                                  {qzeasysetup_TextKeyRange, 132}};
    // The widths add up to 268 + 72 + 140 + 132 = 612 pixels, which leaves 22 of the 634 reckoned
    // for the list's side at kWidth.
    for (int i = 0; i < 4; ++i)
    {
        m_HeaderCells[i] = new qzguiflat(0);
        m_HeaderCells[i]->SetSizing(0, 0);
        m_HeaderCells[i]->SetNaturalSize(cells[i].width, 28);
        m_HeaderCells[i]->AddChild(new qzguitext(cells[i].text.GetText(), 2, 14, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0), 2,
                                   {}, 1);
        m_HeaderRow->AddChild(m_HeaderCells[i], 4, {}, 1);
    }

    for (int32_t i = 0; i < kSteps; ++i)
    {
        qzguieasystep* step = MakeStep(this, i);
        m_Steps[i] = step;
        step->SetSizing(2, 2);
        AddChild(step, 2, {}, 1);
        qzguiprevnextcancelframe* buttons = step->GetButtonFrame();
        qzguiobject_Connect(buttons, 49, step, 49);
        qzguiobject_Connect(buttons, 48, step, 48);
        // The frame's 47 is bound twice: the step gets it as its 33, and this window gets it as
        // the cancel that restores the backup.
        qzguiobject_Connect(buttons, 47, step, 33);
        qzguiobject_Connect(buttons, 47, this, 47);
        step->AddChild(buttons, 6, {}, 1);
        step->AddChild(step->GetDescriptionBox(), 4, {8, 0, 8, 8}, 1);
        step->AddChild(step->GetRightSide(), 5, qzguimargin(8), 1);
        // Steps start closed, because they share the content area and NextStep and PreviousStep
        // open one at a time.
        step->Close();
    }
    AddCalibrationOverlays();
    // This has to come after the loop above, since SetController calls into each entry of m_Steps
    // without a null test.
    SetController(qzeasysetup_placeholder);
}

// Needs the steps in place: it reaches into the pictures of steps 1 and 2, so the constructor
// calls it after its loop.
void qzeasycalibration::AddCalibrationOverlays()
{
    // The limit and centre steps draw their moving controls over the device picture.
    for (int32_t i = 1; i <= 2; ++i)
    {
        auto* overlay = new qzguipicture;
        overlay->SetSizing(0, 0);
        overlay->SetNaturalSize(256, 256);
        m_Steps[i]->GetPicture()->AddChild(overlay, 1, {}, 0);
        m_Steps[i]->SetOverlay(overlay);
    }
    // The limit step asks through the warning whether channels that never moved are meant so.
    qzguiwindow* warning = qzeasysetup_uncalibratedwarning;
    // A warning that already has a parent was added before; skipping it keeps its two bindings
    // from being made twice.
    if (warning != nullptr && warning->GetParent() == nullptr && qzgui_Root != nullptr)
    {
        qzguiobject_Connect(warning, 46, m_Steps[1], 46);
        qzguiobject_Connect(warning, 47, m_Steps[1], 47);
        static_cast<qzguiframe*>(qzgui_Root)->AddFreeChild(warning, 1, {});
        warning->Close();
    }
}

qzeasycalibration::~qzeasycalibration()
{
    qzmemory_Destroy(m_Backup);
    m_Backup = nullptr;
    // The function step takes the header row into its page; until then the window keeps it.
    if (m_HeaderRow != nullptr && m_HeaderRow->GetParent() == nullptr)
    {
        delete m_HeaderRow;
    }
    m_Sequence.FreeAll();
}

void qzeasycalibration::Open()
{
    SetSize(kWidth, kHeight);
    // The old bindings go even when there is no notifier now, so none to a former notifier is left
    // behind.
    RemoveActions(46);
    RemoveActions(47);
    if (qzeasysetup_notifier != nullptr)
    {
        qzguiobject_ConnectWith(this, 46, qzeasysetup_notifier, 46, this);
        qzguiobject_ConnectWith(this, 47, qzeasysetup_notifier, 47, this);
    }
    qzguiwindow::Open();
}

void qzeasycalibration::OnOK()
{
    Close();
}

void qzeasycalibration::OnCancel()
{
    if (m_Backup != nullptr && m_Controller != nullptr)
    {
        // The contents are copied back into the same object, so other holders of the controller's
        // pointer see the restored values. The backup itself stays until the next SetController or
        // the destructor.
        m_Controller->Assign(*m_Backup);
    }
    Close();
}

void qzeasycalibration::SetController(qzcontroller_rc* controller)
{
    m_Controller = controller;
    // A null controller leaves no backup either, and OnCancel then just closes the window.
    qzcontroller_rc* copy = controller != nullptr ? qzcontroller_rc::ConstructCopy(*controller) : nullptr;
    qzmemory_Destroy(m_Backup);
    m_Backup = copy;
    for (qzguieasystep* step : m_Steps)
    {
        step->SetController(controller);
    }
    // Falls back to player 0 with each new controller, so a caller that wants the other player has
    // to call SetModelPlayer afterwards.
    m_ModelPlayer = 0;
}

void qzeasycalibration::ForgetController()
{
    // Going through SetController replaces the backup and the steps' pointers too, not just
    // m_Controller. A wizard already on the placeholder needs no new copy.
    if (m_Controller != qzeasysetup_placeholder)
    {
        SetController(qzeasysetup_placeholder);
    }
}

void qzeasycalibration::ResetSequence()
{
    SetTitle(qzeasycalibration_TextTitle.GetText());
    // The steps are reused from run to run, so each is closed here, whichever one the last run
    // left open.
    for (qzguieasystep* step : m_Steps)
    {
        step->Close();
    }
    m_Sequence.Clear();
    // Before the first entry, so that the next NextStep opens entry 0.
    m_Position = -1;
}

void qzeasycalibration::AppendStep(int32_t index)
{
    qzguieasystep* step = GetStep(index);
    if (step == nullptr)
    {
        return;
    }
    qzguiprevnextcancelframe* buttons = step->GetButtonFrame();
    // The first step is dressed as if it were alone: no Previous, its own title and "OK".
    // Appending another one turns it into the start of a longer run. Both branches set the buttons
    // outright, because a step keeps its look from the run before.
    if (m_Sequence.IsEmpty())
    {
        buttons->GetPreviousButton()->Close();
        step->GetDescriptionHeader()->SetText(step->GetTitle());
        buttons->GetNextButton()->Open();
        buttons->GetNextButton()->SetText(qzgui_TextOK.GetText());
        step->SetSingle(true);
    }
    else
    {
        // The former last step has to give up its "OK" or "Finish" for "Next", as another step now
        // follows it. The list is not empty here, so StepAt finds it.
        qzguieasystep* last = StepAt(int64_t(m_Sequence.GetCount()) - 1);
        qzguiprevnextcancelframe* lastButtons = last->GetButtonFrame();
        // With one entry so far, that entry is the start of the run and has nothing to go back to.
        if (m_Sequence.GetCount() == 1)
        {
            lastButtons->GetPreviousButton()->Close();
        }
        else
        {
            lastButtons->GetPreviousButton()->Open();
        }
        lastButtons->GetNextButton()->Open();
        lastButtons->GetNextButton()->SetText(qzgui_TextNext.GetText());
        last->SetSingle(false);
        buttons->GetPreviousButton()->Open();
        buttons->GetNextButton()->Open();
        buttons->GetNextButton()->SetText(qzeasycalibration_TextFinish.GetText());
        step->SetSingle(false);
    }
    m_Sequence.PushBack(index);
    // The total grows with each step, so the earlier headers are written again as well. A lone
    // step keeps its plain title.
    if (m_Sequence.GetCount() > 1)
    {
        Renumber();
    }
}

void qzeasycalibration::Renumber()
{
    // The device-type step is a question before the set-up proper: it keeps its title and is not counted.
    int64_t total = 0;
    for (int32_t index : m_Sequence)
    {
        total += index != 0 ? 1 : 0;
    }
    // For the run 0 to 5 the total is 5: step 0 shows its title and steps 1 to 5 count from 1 to
    // 5. For the run 1, 2 the headers count 1 and 2 out of 2.
    int64_t counter = 1;
    for (int32_t index : m_Sequence)
    {
        qzguieasystep* step = m_Steps[index];
        if (index == 0)
        {
            step->GetDescriptionHeader()->SetText(step->GetTitle());
            continue;
        }
        qzstring header(qzeasycalibration_TextStep.GetText());
        header.Append(StepNumberText(counter));
        header.Append(qzeasycalibration_TextOf.GetText());
        header.Append(StepNumberText(total));
        step->GetDescriptionHeader()->SetText(header);
        ++counter;
    }
}

qzguieasystep* qzeasycalibration::StepAt(int64_t entry) const
{
    // Covers both resting places of m_Position: -1 before the first step and the count after the
    // last.
    if (entry < 0 || entry >= int64_t(m_Sequence.GetCount()))
    {
        return nullptr;
    }
    return m_Steps[m_Sequence[uint64_t(entry)]];
}

qzguieasystep* qzeasycalibration::GetCurrentStep() const
{
    return StepAt(m_Position);
}

void qzeasycalibration::NextStep()
{
    if (qzguieasystep* step = StepAt(m_Position))
    {
        step->Close();
    }
    // The cast keeps the comparison signed, so that -1 counts as less than the length. With two
    // steps the position goes -1, 0, 1, 2; at 2 there is no step to open and 46 is sent. It stops
    // there, so it can't run further past the end.
    if (m_Position < int32_t(m_Sequence.GetCount()))
    {
        ++m_Position;
    }
    if (qzguieasystep* step = StepAt(m_Position))
    {
        step->Open();
        return;
    }
    SendEvent(46, nullptr);
}

void qzeasycalibration::PreviousStep()
{
    if (qzguieasystep* step = StepAt(m_Position))
    {
        step->Close();
    }
    // Stops at -1, from where NextStep opens the first entry again. Unlike running off the end,
    // this sends no event.
    if (m_Position >= 0)
    {
        --m_Position;
    }
    if (qzguieasystep* step = StepAt(m_Position))
    {
        step->Open();
    }
}

void qzeasysetup_StartFullSetup(qzcontroller_rc* controller)
{
    if (controller == nullptr)
    {
        return;
    }
    qzeasycalibration* wizard = qzeasysetup_GetWizard();
    if (wizard == nullptr)
    {
        return;
    }
    // The backup must be taken before ResetAll below; the other way round, Cancel would bring back
    // the reset controller instead of the user's settings.
    wizard->SetController(controller);
    controller->ResetAll();
    int32_t layout = controller->GetDeviceType();
    // A keyboard has no limits, centres or sticks to set, so its run is the function step alone.
    if (layout == qzcontroller_rc::kLayoutKeyboard)
    {
        wizard->ResetSequence();
        wizard->AppendStep(5);
    }
    else
    {
        // The keyboard's own value was dealt with above; a type outside the known range is
        // replaced in the controller too, so that the steps read a valid one.
        if (layout < 0 || layout > qzcontroller_rc::kLayoutKeyboard)
        {
            layout = qzcontroller_rc::kLayoutRc;
            controller->SetDeviceType(layout);
        }
        // The USB interfaces say what they are; any other device is asked for its layout first.
        const int32_t kind = controller->GetDevice().kind;
        // These kinds run five steps, 1 to 5; the others run six, starting with the device-type
        // step 0.
        if (kind == 0 || kind == 1)
        {
            controller->ResetFunctions();
            wizard->ResetSequence();
            for (int32_t i = 1; i <= 5; ++i)
            {
                wizard->AppendStep(i);
            }
        }
        else
        {
            wizard->ResetSequence();
            for (int32_t i = 0; i <= 5; ++i)
            {
                wizard->AppendStep(i);
            }
        }
    }
    wizard->NextStep();
    wizard->SendEvent(32, nullptr);
}

namespace
{
// The wizard for a set-up that needs a calibrated controller; an uncalibrated one runs the full set-up instead
// (null then, as for no controller or no wizard).
qzeasycalibration* WizardForCalibrated(qzcontroller_rc* controller)
{
    if (controller == nullptr || qzeasysetup_GetWizard() == nullptr)
    {
        return nullptr;
    }
    // Null can therefore mean that a full run has just been started. The callers must return at
    // once, or their own ResetSequence would throw that run away.
    if (controller->GetIsCalibrated() == 0)
    {
        qzeasysetup_StartFullSetup(controller);
        return nullptr;
    }
    return qzeasysetup_wizard;
}
} // namespace

void qzeasysetup_StartCalibration(qzcontroller_rc* controller)
{
    qzeasycalibration* wizard = WizardForCalibrated(controller);
    if (wizard == nullptr)
    {
        return;
    }
    // No ResetAll here, so the run starts from the controller's present settings, and the backup
    // holds those.
    wizard->SetController(controller);
    wizard->ResetSequence();
    wizard->AppendStep(1);
    wizard->AppendStep(2);
    wizard->NextStep();
    wizard->SendEvent(32, nullptr);
}

void qzeasysetup_StartFunctionSetup(qzcontroller_rc* controller, int32_t player)
{
    qzeasycalibration* wizard = WizardForCalibrated(controller);
    if (wizard == nullptr)
    {
        return;
    }
    wizard->SetController(controller);
    // Must follow SetController, which sets the player back to 0.
    wizard->SetModelPlayer(player);
    wizard->ResetSequence();
    wizard->AppendStep(5); // alone in the sequence: no Previous, its plain title, "OK"
    wizard->NextStep();
    wizard->GetStep(5)->ApplyModelFilter();
    wizard->SendEvent(32, nullptr);
}

void qzeasysetup_ForgetWizardController()
{
    if (qzeasysetup_wizard != nullptr)
    {
        qzeasysetup_wizard->ForgetController();
    }
}
