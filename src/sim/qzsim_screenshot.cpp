/*
 * Reads a render target back as an RGB image, writes it as a numbered BMP and reports the result
 * on the console or in the log; it also switches the mode that holds an aircraft for posing. A
 * save goes through size check, read-back, counter, path, folder and file, and a failure at any of
 * these steps ends it with an empty path. The counter is the only state kept here; the mode flag
 * lives with the input code.
 */
#include "sim/qzsim_screenshot.h"

#include "core/memory/qzlist.h"
#include "core/numerics/qzvector3d.h"
#include "core/numerics/qzvector4d.h"
#include "core/strings/qzlocalizedtext.h"
#include "core/strings/qzstring_view.h"
#include "core/sys/qzsysdebug.h"
#include "core/sys/qzsysfile.h"
#include "file/qzimage.h"
#include "physics/bodies/rigidbody.h"
#include "physics/model/qzmodel.h"
#include "renderer/qzrenderer_framebuffer.h"
#include "shell/qzapplication.h"
#include "sim/qzsim_aircrafthost.h"
#include "sim/qzsim_followedmodel.h"
#include "sim/qzsim_input.h"
#include "sim/qzsim_inputhost.h"
#include "sim/qzsim_players.h"
#include "sim/qzsim_userfolders.h"
#include "sim/qzsimplayer.h"

#include <cstdio>
#include <string>

namespace
{
constexpr qzstring_view kScreenshotModule = "sim";
constexpr qzvector4d kMessageColour = {0.1, 1.0, 0.1, 1.0};
constexpr double kSavedSeconds = 2.5;
constexpr double kModeSeconds = 6.0;

QZ_LOCALIZED_TEXT(s_ScreenshotPlayerText, "sim", "PlayerText", "Player");
QZ_LOCALIZED_TEXT(s_ModeOnText, "sim", "ML_ScreenshotModeEnable",
                  "Screenshot mode activated. Use mouse to position aircraft.");
QZ_LOCALIZED_TEXT(s_ModeOffText, "sim", "ML_ScreenshotModeDisable", "Screenshot mode deactivated.");

// Plain integer without a lock, so the functions that use it belong on one thread.
int32_t s_Counter = 0;

void AppendText(qzstring& text, const char* chars)
{
    // The length is found by scanning for the terminating zero, so chars must not be null.
    text.AppendChars(std::char_traits<char>::length(chars), chars);
}

// The user folder; before the folders are set up, the shell's default one.
qzstring ScreenshotFolderBase()
{
    qzstring folder = qzsim::GetUserFolder();
    return folder.IsEmpty() ? qzapplication::GetUserDataFolder() : folder;
}

// The rigid body that the screenshot mode holds, or null.
rigidbody* FindFuselage(qzmodel*& model)
{
    model = nullptr;
    qzsimplayer* pilot = qzsim::GetPlayer(0);
    qzsim_followedmodel* aircraft = pilot != nullptr ? pilot->GetAircraft() : nullptr;
    model = aircraft != nullptr ? aircraft->GetModel() : nullptr;
    if (model == nullptr)
    {
        return nullptr;
    }
    // The cast gives null both for a missing component and for one that is not a rigid body. In
    // that case model is still set, so a caller must test the result and not model.
    return dynamic_cast<rigidbody*>(model->FindComponent(qzstring("Fuselage")));
}
} // namespace

namespace qzsim
{
qzstring MakeScreenshotPath(const qzstring& folder, const char* tag, int32_t number, const std::tm& local)
{
    qzstring path = folder;
    AppendText(path, "screenshots/rcsim_screenshot_");
    // A null tag and an empty one give the same name, with no doubled underscore.
    if (tag != nullptr && tag[0] != 0)
    {
        AppendText(path, tag);
        AppendText(path, "_");
    }
    char digits[16];
    // Two digits are a minimum, not a limit: 7 gives "07_" and 123 gives "123_". The longest
    // 32-bit value takes 11 characters, so 16 bytes hold it with the underscore and the
    // terminator.
    std::snprintf(digits, sizeof(digits), "%02d_", int(number));
    AppendText(path, digits);
    char date[32];
    if (std::strftime(date, sizeof(date), "%Y%m%d-%H%M%S", &local) == 0)
    {
        // When strftime returns 0 the buffer's contents are unspecified, so it is emptied before
        // it is appended.
        date[0] = 0;
    }
    AppendText(path, date);
    AppendText(path, ".bmp");
    return path;
}

qzstring SaveScreenshot(const qzrenderer_framebuffer& target, const char* tag)
{
    // The region asked for is the target's viewport; one larger than the target would read outside the image.
    int32_t width = target.viewport.width;
    int32_t height = target.viewport.height;
    const bool inside = width > 0 && height > 0 && uint32_t(width) <= target.width && uint32_t(height) <= target.height;
    qzrenderer_fbo* object = target.GetObject();
    qzimage image;
    // The tests run from left to right: pixels are read only for a region that fits and an object
    // that exists. The size is tested again after the read-back, before it describes the image.
    if (!inside || object == nullptr || !object->ReadPixelsRGB(width, height, image.data) || width <= 0 || height <= 0)
    {
        qzsysdebug::Debug(true, kScreenshotModule, "(error saving screenshot)\n");
        return qzstring();
    }
    // Raised once the pixels are in memory, so a failed read-back uses no number, while a file
    // that cannot be written leaves a gap in the numbering.
    ++s_Counter;
    image.width = width;
    image.height = height;
    image.components = 3;
    image.bits_per_component = 8;

    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // Fetched once, so the folder created and the path written share the same base. The
    // "screenshots" appended here must match the one in MakeScreenshotPath.
    const qzstring base = ScreenshotFolderBase();
    qzstring folder = base;
    AppendText(folder, "screenshots");
    const qzstring path = MakeScreenshotPath(base, tag, s_Counter, local);
    // The folder is made at start; one removed since (or a default folder never set up) is made again.
    if (!qzsysfile_CreateFolders(folder) || qzimage::SaveBmp(image, path) != 1)
    {
        qzsysdebug::Debug(true, kScreenshotModule, "(unable to save screenshot '%s')\n", path);
        return qzstring();
    }
    qzstring line;
    // With two active players the line begins with the localized "Player" and " 1: "; otherwise it
    // starts directly with the message.
    if (GetActivePlayerCount() == 2)
    {
        line = s_ScreenshotPlayerText.GetText();
        AppendText(line, " 1: ");
    }
    AppendText(line, "screenshot saved to ");
    line.Append(path);
    GetInputHost().ShowConsoleMessage(0, line, kMessageColour, kSavedSeconds);
    return path;
}

int32_t GetScreenshotCounter()
{
    return s_Counter;
}

void ResetScreenshotCounter()
{
    s_Counter = 0;
}

void ToggleScreenshotMode()
{
    const bool on = !IsScreenshotMode();
    SetScreenshotModeFlag(on);
    qzmodel* model = nullptr;
    if (rigidbody* fuselage = FindFuselage(model))
    {
        if (on)
        {
            // The speeds are cleared only on the way in; leaving the mode just releases the body.
            // model is not null here, since a body is found only through it.
            model->SetVelocity(qzvector3d{0.0, 0.0, 0.0}, qzvector3d{0.0, 0.0, 0.0});
        }
        fuselage->SetHeld(on);
    }
    GetInputHost().ShowConsoleMessage(0, on ? s_ModeOnText.GetText() : s_ModeOffText.GetText(), kMessageColour,
                                      kModeSeconds);
}
} // namespace qzsim
