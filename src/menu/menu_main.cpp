/*
 * Builds the program's first screen once, in the constructor, and then draws it each frame with a
 * rising fade. The constructor fills the control tree; a button's action opens another screen by
 * name, asks the exit question or requests a restart. Leaving takes three steps: OpenExitDialog
 * registers a factory and opens it, CreateExitDialog picks the words from the crash count, and
 * OnExitAnswer turns a yes into a quit request. The last two are static and work through the
 * registry, since the menu is deleted before they run.
 */
#include "menu/menu_main.h"

#include "core/memory/qzlist.h"
#include "core/strings/qzlocalizedtext.h"
#include "core/strings/qzstring_path.h"
#include "core/strings/qzstring_u8.h"
#include "core/strings/qzstring_view.h"
#include "menu/menu_common_yes_no.h"
#include "menu/menu_openscreen.h"
#include "menu/paint_button.h"
#include "menu/paint_image.h"
#include "menu/paint_label.h"
#include "menu/qzpaint.h"
#include "renderer/qzrenderer.h"
#include "renderer/qzrenderer_records.h"
#include "shell/module_config.h"
#include "shell/qzapplication.h"
#include "shell/qzprogrammodule_registry.h"
#include "shell/qzsettings_sim.h"
#include "sim/qzsim_frame.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <new>
#include <utility>

namespace
{
QZ_LOCALIZED_TEXT(s_TextFly, "menu_main", "TextFly", "Start");
QZ_LOCALIZED_TEXT(s_TextAircraft, "menu_main", "TextAircraft", "Aircraft");
QZ_LOCALIZED_TEXT(s_TextLocation, "menu_main", "TextLocation", "Location");
QZ_LOCALIZED_TEXT(s_TextSettings, "menu_main", "TextSettings", "Settings");
QZ_LOCALIZED_TEXT(s_TextConditions, "menu_main", "TextConditions", "Conditions");
QZ_LOCALIZED_TEXT(s_TextKeys, "menu_main", "TextKeys", "Key shortcuts");
QZ_LOCALIZED_TEXT(s_TextInfo, "menu_main", "TextInfo", "About");
QZ_LOCALIZED_TEXT(s_TextUpdate, "menu_main", "TextUpdate", "Check for update");
QZ_LOCALIZED_TEXT(s_TextControls, "menu_main", "TextControls", "Controls");
QZ_LOCALIZED_TEXT(s_TextNavigation, "menu_main", "TextNavigation", "Navigation");
QZ_LOCALIZED_TEXT(s_TextRegions, "menu_main", "TextRegions", "Regions");
QZ_LOCALIZED_TEXT(s_TextExit, "menu_main", "TextExit", "Exit");
QZ_LOCALIZED_TEXT(s_TextRestartInVR, "menu_main", "TextRestartInVR", "Restart in VR Mode");
// The centring key's name goes between these two parts, so a translation has to read correctly
// with the key in the middle.
QZ_LOCALIZED_TEXT(s_TextVRHelp1, "menu_main", "TextVRHelp1", "VR mode is active. Press");
QZ_LOCALIZED_TEXT(s_TextVRHelp2, "menu_main", "TextVRHelp2", "to center your view.");
QZ_LOCALIZED_TEXT(s_TextExitTitle, "menu_main", "TextExitTitle", "Exit rcsim?");
QZ_LOCALIZED_TEXT(s_TextExitMessage1, "menu_main", "TextExitMessage1", "Are you sure you want to exit rcsim?");
QZ_LOCALIZED_TEXT(s_TextExitYes, "menu_main", "TextExitYes", "Yes, please");
QZ_LOCALIZED_TEXT(s_TextExitNo, "menu_main", "TextExitNo", "No, flying is too much fun");
QZ_LOCALIZED_TEXT(s_TextExitExcellentText1, "menu_main", "TextExitExcellentText1",
                  "Wow, you haven't crashed an airplane or helicopter at all, I am proud of you!");
QZ_LOCALIZED_TEXT(s_TextExitExcellentText2, "menu_main", "TextExitExcellentText2", "You deserve a break.");
QZ_LOCALIZED_TEXT(s_TextExitExcellentYes, "menu_main", "TextExitExcellentYes", "Thank you!");
QZ_LOCALIZED_TEXT(s_TextExitExcellentNo, "menu_main", "TextExitExcellentNo", "No, flying is too much fun");
QZ_LOCALIZED_TEXT(s_TextExitCrashedOnce1, "menu_main", "TextExitCrashedOnce1",
                  "Very good job, you just had a single crash!");
QZ_LOCALIZED_TEXT(s_TextExitCrashedOnce2, "menu_main", "TextExitCrashedOnce2", "It's all right to make a break.");
QZ_LOCALIZED_TEXT(s_TextExitCrashedOnceYes, "menu_main", "TextExitCrashedOnceYes", "Thank you");
QZ_LOCALIZED_TEXT(s_TextExitCrashedOnceNo, "menu_main", "TextExitCrashedOnceNo", "Let me practice some more");
// The crash count goes between these two parts, for two crashes or more.
QZ_LOCALIZED_TEXT(s_TextExitCrashesText1, "menu_main", "TextExitCrashesText1", "You have crashed");
QZ_LOCALIZED_TEXT(s_TextExitCrashesText2, "menu_main", "TextExitCrashesText2", "times.");
QZ_LOCALIZED_TEXT(s_TextExitCrashesBadText, "menu_main", "TextExitCrashesBadText",
                  "Hmm, maybe you had a bad day? I recommend you keep practicing some more!");
QZ_LOCALIZED_TEXT(s_TextExitCrashesBadYes, "menu_main", "TextExitCrashesBadYes", "Please, give me a break");
QZ_LOCALIZED_TEXT(s_TextExitCrashesBadNo, "menu_main", "TextExitCrashesBadNo", "Good idea");
QZ_LOCALIZED_TEXT(s_TextExitCrashesOkText, "menu_main", "TextExitCrashesOkText", "Not really good, but acceptable.");
QZ_LOCALIZED_TEXT(s_TextExitCrashesOkYes, "menu_main", "TextExitCrashesOkYes", "I need a break");
QZ_LOCALIZED_TEXT(s_TextExitCrashesOkNo, "menu_main", "TextExitCrashesOkNo", "Let me practice some more");
QZ_LOCALIZED_TEXT(s_TextExitCrashesGoodText, "menu_main", "TextExitCrashesGoodText",
                  "You did a nice job, you deserve a break.");
QZ_LOCALIZED_TEXT(s_TextExitCrashesAwesomeText, "menu_main", "TextExitCrashesAwesomeText",
                  "You did a very good job, you deserve a break.");
QZ_LOCALIZED_TEXT(s_TextExitCrashesYes, "menu_main", "TextExitCrashesYes", "Good idea!");
QZ_LOCALIZED_TEXT(s_TextExitCrashesNo, "menu_main", "TextExitCrashesNo", "I want to practice more");

constexpr float kMainTextSize = 0.025f;
constexpr float kMainHeadsetTextSize = 0.7f * kMainTextSize;
constexpr uint32_t kMainLeftMiddle = 16; // DrawText: left edge at x, middle at y
constexpr uint32_t kMainCentred = 17;
constexpr float kMainMenuLowest = 0.41666666f;
constexpr float kMainMenuHighest = 1.0f;
constexpr float kMainFadeRate = 4.0f;                // per second: a quarter of a second from transparent
constexpr float kMainLongestFadeStep = 1.0f / 30.0f; // s: a stalled frame does not skip the fade

// Null when memory runs out or the tree refuses the picture; the constructor ignores that, and the
// menu then lacks the picture.
paint_image* AddMainImage(paint_control_tree& tree, const qzstring_path& texture, float x, float y, float width,
                          float height, float spanU, float spanV)
{
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    auto* image = new (std::nothrow) paint_image(texture, white, spanU, spanV);
    if (image == nullptr)
    {
        return nullptr;
    }
    image->SetPosition(x, y);
    image->m_Width = width;
    image->m_Height = height;
    return tree.Append(image) != nullptr ? image : nullptr;
}

// Joins both text parts around the number, for example "You have crashed 12 times." The format
// brings the spaces, so the parts need none at the joint.
qzstring ExitCountLine(uint64_t crashes)
{
    qzstring line = qzstring::ConstructCopy(s_TextExitCrashesText1.GetText());
    // The largest 64-bit count has 20 digits; with two spaces and the terminator that is 23
    // characters, so nothing is cut off.
    char number[32];
    const int written = std::snprintf(number, sizeof(number), " %llu ", static_cast<unsigned long long>(crashes));
    line.AppendChars(written > 0 ? uint64_t(written) : 0, number);
    line.Append(s_TextExitCrashesText2.GetText());
    return line;
}

void AddExitLine(qzlist<qzstring>& lines, const qzstring& text)
{
    lines.PushBack(qzstring::ConstructCopy(text));
}
} // namespace

// The base gets no title, no back arrow and no background: Frame here does not draw the base's
// background, and the tree holds the picture instead, so that it fades with the buttons.
menu_main::menu_main(float height, module_config* settings, const qzstring& centreKeyText, headset_query headsetPresent)
    : menu_screen(height, qzstring(), false, false)
    , m_Settings(settings)
{
    const float h = GetScreenHeight();
    // Button sizes follow the square root of the height, so they change less than the screen does:
    // at h = 0.5625 the factor is 0.75, which gives a button height m of 0.0525 and a width t of
    // 0.2625.
    const float root = std::sqrt(h);
    const float m = 0.07f * root;
    const float t = 0.35f * root;
    // The gap o is what remains of 0.95h - 0.0625 after six button heights, divided by 5.5: at h =
    // 0.5625 about 0.0285, with a row step u of about 0.081. A much flatter screen would make it
    // negative and the rows overlap; at h = 0.41666666 it is still about 0.011.
    const float o = (h - 0.05f * h - 0.0625f - 6.0f * m) * 0.18181819f;
    const float u = o + m;
    // The order of appending is the order of drawing, so the background has to come first or it
    // would cover the logos and buttons.
    paint_control_tree& tree = GetTree();

    // Half the texture across the width, square texels whatever the height.
    AddMainImage(tree, "texture/menu_background_plain", 0.0f, 0.0f, 1.0f, 1.0f, 0.5f / h, 0.5f / h);
    AddMainImage(tree, "texture/logo_program", 0.0375f, h - 0.1625f, 0.5f, 0.125f, 1.0f, 1.0f);
    AddMainImage(tree, "texture/logo_maker", 0.01f, h - 0.03f, 0.08f, 0.02f, 1.0f, 1.0f);

    // Makes a button action. The name is kept as a bare pointer and turned into a string at each
    // press, so it must be a literal or live as long as the menu; the registry too is looked up at
    // the press.
    const auto open = [this](const char* name)
    { return [this, name]() { menu_OpenScreen(GetRegistry(), qzstring_u8::ConstructFromCString(name)); }; };
    AddButton(s_TextSettings.GetText(), "texture/menu_icon_settings", 0.02f, 3.0f * u + m / 2.0f, t, m, kMainTextSize,
              open("menu_settings"));
    AddButton(s_TextInfo.GetText(), "texture/menu_icon_info", 0.02f, 2.0f * u + m / 2.0f, t, m, kMainTextSize,
              open("menu_support"));
    AddButton(s_TextUpdate.GetText(), "texture/menu_icon_update", 0.02f, u + m / 2.0f, t, m, kMainTextSize,
              open("menu_update"));
    AddButton(s_TextExit.GetText(), "texture/menu_icon_exit", 0.02f, m / 2.0f, t, m, kMainTextSize,
              [this]() { OpenExitDialog(); });
    // Start's y is 5.5 row steps, half a button height below the 0.95h - 0.0625 shared out above:
    // about 0.4456 at h = 0.5625. Subtracting t from 0.98 leaves the same side margin as the left
    // column's 0.02.
    m_Start = AddButton(s_TextFly.GetText(), "texture/menu_icon_play", 0.98f - t, 3.0f * u + 2.5f * m + 2.5f * o, t, m,
                        kMainTextSize, open("sim"));
    // Return flies at once.
    tree.SetFocus(m_Start);
    AddButton(s_TextKeys.GetText(), "texture/menu_icon_help", 0.98f - t, m / 2.0f, t, m, kMainTextSize,
              open("menu_keys"));

    bool vrRunning = false;
    if (m_Settings != nullptr)
    {
        m_Settings->Read([&vrRunning](const qzsettings_sim& values) { vrRunning = values.vr_running; });
    }
    if (!vrRunning)
    {
        // An empty query counts as no headset, so it is tested before the call; while VR runs
        // nothing is asked.
        if (headsetPresent && headsetPresent())
        {
            m_Headset = AddButton(s_TextRestartInVR.GetText(), "texture/menu_icon_vr", 0.5f - t / 2.0f, m / 2.0f, t,
                                  0.8f * m, kMainHeadsetTextSize, []() { RestartInVr(); });
        }
    }
    else
    {
        qzstring hint = qzstring::ConstructCopy(s_TextVRHelp1.GetText());
        hint.AppendChars(2, " '");
        hint.Append(centreKeyText);
        hint.AppendChars(1, "'");
        hint.Append(s_TextVRHelp2.GetText());
        auto* label = new (std::nothrow) paint_label(h - 0.025f, hint);
        if (label != nullptr)
        {
            label->SetPosition(0.5f, h - 0.025f);
            label->m_TextSize = kMainTextSize;
            const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
            std::copy(green, green + 4, label->m_Color);
            label->m_Alignment = kMainCentred;
            m_Hint = tree.Append(label) != nullptr ? label : nullptr;
        }
    }

    // The pictures loaded above reach the renderer through one staging bracket.
    if (qzrenderer* renderer = qzrenderer::GetCurrent(); renderer != nullptr)
    {
        void* context = renderer->GetSharedObject();
        renderer->gl_StagingBuffersBegin(context);
        renderer->gl_StagingBuffersEnd(context);
    }
}

// Fits a plain action to the button's callback by ignoring its two float arguments. Returns null
// when memory runs out or the tree refuses the button, and m_Start or m_Headset is then null too.
paint_button* menu_main::AddButton(const qzstring& text, const char* icon, float x, float y, float width, float height,
                                   float textSize, qzfunction<void()> action)
{
    auto* button = new (std::nothrow)
        paint_button([action = std::move(action)](float, float) { action(); }, text, textSize, x, y, width, height,
                     qzstring_path::ConstructFromChars(UINT64_MAX, icon), kMainLeftMiddle);
    return button != nullptr && GetTree().Append(button) != nullptr ? button : nullptr;
}

void menu_main::OnBack()
{
    OpenExitDialog();
}

// Replaces the base's drawing: only the tree is drawn, all of it under the fade. Without a painter
// the tree is still updated and the fade still advances.
void menu_main::Frame(const qzprogrammodule_frame& frame)
{
    qzpaint* painter = GetPainter();
    if (painter != nullptr)
    {
        const float aspect = frame.width > 0 ? float(frame.height) / float(frame.width) : 1.0f;
        painter->Begin(qzrenderer_rect{frame.x, frame.y, frame.width, frame.height, aspect});
        painter->SetGlobalAlpha(m_Fade);
    }
    GetTree().UpdateAndDraw(frame.time, frame.frame_time);
    if (painter != nullptr)
    {
        // The painter is shared with the other screens, so the alpha goes back to full before this
        // one is done with it.
        painter->SetGlobalAlpha(1.0f);
        painter->FlushBatch();
    }
    // Raised after drawing, so the first frame is fully transparent. At 60 frames per second a
    // step is 4 / 60, about 0.067, and some 15 frames reach 1; a stall of half a second counts as
    // 1/30 s and adds about 0.133. A frame time of zero or less leaves the fade alone.
    if (frame.frame_time > 0.0)
    {
        const float step = kMainFadeRate * std::min(float(frame.frame_time), kMainLongestFadeStep);
        m_Fade = std::clamp(m_Fade + step, 0.0f, 1.0f);
    }
    if (GetRegistry() != nullptr && GetRegistry()->GetTestLog())
    {
        LogControls(frame);
    }
}

// Registers before opening, so that the name already has its factory when it is requested. The
// crash count is read inside the factory, thus when the question is built and not when the button
// is pressed.
void menu_main::OpenExitDialog()
{
    qzprogrammodule_registry* registry = GetRegistry();
    if (registry == nullptr)
    {
        return;
    }
    // The menu is gone when the question is made and answered: neither may reach it.
    registry->RegisterModule(qzstring_view::FromCString(kExitDialogName),
                             [registry]() { return CreateExitDialog(*registry, qzsim_frame::Get().crash_count); });
    menu_OpenScreen(registry, qzstring_u8::ConstructFromCString(kExitDialogName));
}

qzprogrammodule* menu_main::CreateExitDialog(qzprogrammodule_registry& registry, uint64_t crashCount)
{
    // Set before the effective aspect is read, so that the height given to the question already
    // keeps to the limits.
    registry.SetAspectLimits(kMainMenuLowest, kMainMenuHighest);
    const float h = registry.GetEffectiveAspect();
    qzlist<qzstring> lines;
    const qzstring* yes = nullptr;
    const qzstring* no = nullptr;
    if (crashCount == 0)
    {
        AddExitLine(lines, s_TextExitExcellentText1.GetText());
        AddExitLine(lines, s_TextExitExcellentText2.GetText());
        yes = &s_TextExitExcellentYes.GetText();
        no = &s_TextExitExcellentNo.GetText();
    }
    else if (crashCount == 1)
    {
        AddExitLine(lines, s_TextExitCrashedOnce1.GetText());
        AddExitLine(lines, s_TextExitCrashedOnce2.GetText());
        yes = &s_TextExitCrashedOnceYes.GetText();
        no = &s_TextExitCrashedOnceNo.GetText();
    }
    else
    {
        lines.PushBack(ExitCountLine(crashCount));
        lines.PushBack(qzstring());
        const qzlocalizedtext* verdict = &s_TextExitCrashesAwesomeText;
        yes = &s_TextExitCrashesYes.GetText();
        no = &s_TextExitCrashesNo.GetText();
        if (crashCount >= 50)
        {
            verdict = &s_TextExitCrashesBadText;
            yes = &s_TextExitCrashesBadYes.GetText();
            no = &s_TextExitCrashesBadNo.GetText();
        }
        else if (crashCount >= 25)
        {
            verdict = &s_TextExitCrashesOkText;
            yes = &s_TextExitCrashesOkYes.GetText();
            no = &s_TextExitCrashesOkNo.GetText();
        }
        else if (crashCount >= 10)
        {
            verdict = &s_TextExitCrashesGoodText;
        }
        AddExitLine(lines, verdict->GetText());
    }
    qzprogrammodule_registry* answerTo = &registry;
    return new (std::nothrow) menu_common_yes_no(h, s_TextExitTitle.GetText(), *yes, *no, lines,
                                                 [answerTo](bool answer) { OnExitAnswer(*answerTo, answer); });
}

void menu_main::OnExitAnswer(qzprogrammodule_registry& registry, bool answer)
{
    if (!answer)
    {
        // The question goes back by itself after either answer; with the stack untouched that
        // leads to the main menu again.
        return;
    }
    // The main menu's own entry: the question's going back must not build the menu again.
    registry.DropBack();
    if (qzapplication* application = qzapplication::GetInstance(); application != nullptr)
    {
        application->RequestExit(qzapplication::kQuit);
    }
}

void menu_main::RestartInVr()
{
    qzapplication* application = qzapplication::GetInstance();
    if (application == nullptr)
    {
        return;
    }
    // Stored before the request, so that the options are in place once the restart is acted on;
    // earlier options are overwritten.
    application->m_RestartOptions = qzstring_u8::ConstructFromCString("-oculusvr");
    // A quit already asked for stays a quit.
    application->RequestExit(qzapplication::kRestart);
}
