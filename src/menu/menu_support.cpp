/*
 * Shows the About page: a panel with logos, version, credits and library notices on the left, and
 * two boxes on the right, each with a text and an icon that opens a page. The constructor settles
 * what each icon opens before making it: a web address that passes CanBeReached, otherwise the
 * guide file if it exists, otherwise nothing, which turns the icon off. The box texts follow the
 * same choice. Frame paints panel and boxes first, then has the control tree draw; a tap or Return
 * ends in OpenPage.
 */
#include "menu/menu_support.h"

#include "core/qzversion.h"
#include "core/strings/qzlocalizedtext.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_path.h"
#include "core/sys/qzsysdebug.h"
#include "core/sys/qzsysfile.h"
#include "core/sys/qzsysmisc.h"
#include "menu/paint_control_tree.h"
#include "menu/paint_event.h"
#include "menu/paint_iconbutton.h"
#include "menu/qzpaint.h"
#include "renderer/qzrenderer_records.h"
#include "shell/module_config.h"
#include "shell/qzprogrammodule_registry.h"
#include "shell/qzsettings_sim.h"
#include "xgl/textures/qztexture_ref.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <string_view>
#include <utility>

namespace
{
// Frame hands this to DrawBackground; the constructor gives menu_screen an empty title.
QZ_LOCALIZED_TEXT(s_SupportTextTitle, "module_support", "TextTitle", "About");
QZ_LOCALIZED_TEXT(s_SupportTextWebsite, "module_support", "TextWebsite",
                  "The information page has up-to-date news about " QZ_PRODUCT_NAME
                  ", new aircraft and sceneries.\n\nTap the globe to open it in your web browser.");
QZ_LOCALIZED_TEXT(s_SupportTextSupport, "module_support", "TextSupport",
                  "Do you have questions or need help regarding " QZ_PRODUCT_NAME
                  "? Then please have a look at our FAQs or contact us using our Support website.\n\nTap the "
                  "question mark to visit our support website.");
// Without a page set in the settings both icons open the guide, README.md, which ends with a troubleshooting section.
QZ_LOCALIZED_TEXT(s_SupportTextGuide, "module_support", "TextGuide",
                  "The guide, README.md beside the data folder, tells how to fly and what every menu does.\n\nTap "
                  "the globe to open it.");
QZ_LOCALIZED_TEXT(s_SupportTextGuideSupport, "module_support", "TextGuideSupport",
                  "Something not working?\nTroubleshooting, at the end of the guide, answers the usual questions; "
                  "the log qz.log in your user folder names what failed.\n\nTap the question mark to open the guide.");
// Short lines: the notices share the panel with the credits to their left. Every library the program links or
// loads has its line here.
QZ_LOCALIZED_TEXT(s_SupportCredits3rdParty, "module_support", "ML_Credits3rdParty",
                  QZ_PRODUCT_NAME " uses these libraries:\n\n"
                                  "zlib - J. Gailly, M. Adler (zlib)\n"
                                  "SDL2 - S. Lantinga and others (zlib)\n"
                                  "OpenAL Soft - C. Robinson and\nothers (LGPL 2)\n"
                                  "libsndfile - E. de Castro Lopo\nand others (LGPL 2.1)\n"
                                  "libcurl - D. Stenberg and others\n(curl licence)\n"
                                  "hidapi - A. Ott, Signal 11\nSoftware and others (BSD)\n"
                                  "Opus - Xiph.Org Foundation,\nSkype and others (BSD)\n"
                                  "Vulkan and OpenXR loaders -\nThe Khronos Group (Apache 2.0)\n\n"
                                  "The generated fonts are drawn\nfrom the DejaVu fonts\n(Bitstream Vera licence).");

// The credits' role captions; a row without one continues the role above it.
// clang-format off
QZ_LOCALIZED_TEXT(s_SupportCaption0, "module_support", "none", "Flight model");
// An empty caption still holds its place, because kSupportCaptions and kSupportNames are read with
// the same index: row 1, "Bodies, joints, contacts", thus stands under "Flight model".
QZ_LOCALIZED_TEXT(s_SupportCaption1, "module_support", "none", "");
QZ_LOCALIZED_TEXT(s_SupportCaption2, "module_support", "none", "");
QZ_LOCALIZED_TEXT(s_SupportCaption3, "module_support", "none", "Controls");
QZ_LOCALIZED_TEXT(s_SupportCaption4, "module_support", "none", "");
QZ_LOCALIZED_TEXT(s_SupportCaption5, "module_support", "none", "");
QZ_LOCALIZED_TEXT(s_SupportCaption6, "module_support", "none", "Graphics");
QZ_LOCALIZED_TEXT(s_SupportCaption7, "module_support", "none", "");
QZ_LOCALIZED_TEXT(s_SupportCaption8, "module_support", "none", "");
QZ_LOCALIZED_TEXT(s_SupportCaption9, "module_support", "none", "Content");
QZ_LOCALIZED_TEXT(s_SupportCaption10, "module_support", "none", "");
QZ_LOCALIZED_TEXT(s_SupportCaption11, "module_support", "none", "");
QZ_LOCALIZED_TEXT(s_SupportCaption12, "module_support", "none", "Training");
QZ_LOCALIZED_TEXT(s_SupportCaption13, "module_support", "none", "");
QZ_LOCALIZED_TEXT(s_SupportCaption14, "module_support", "none", "");
QZ_LOCALIZED_TEXT(s_SupportCaption15, "module_support", "none", "Network");
QZ_LOCALIZED_TEXT(s_SupportCaption16, "module_support", "none", "");
QZ_LOCALIZED_TEXT(s_SupportCaption17, "module_support", "none", "");
QZ_LOCALIZED_TEXT(s_SupportCaption18, "module_support", "none", "");
QZ_LOCALIZED_TEXT(s_SupportCaption19, "module_support", "none", "");
QZ_LOCALIZED_TEXT(s_SupportCaption20, "module_support", "none", "");
// clang-format on

const qzlocalizedtext* const kSupportCaptions[menu_support::kCreditCount] = {
    &s_SupportCaption0,  &s_SupportCaption1,  &s_SupportCaption2,  &s_SupportCaption3,  &s_SupportCaption4,
    &s_SupportCaption5,  &s_SupportCaption6,  &s_SupportCaption7,  &s_SupportCaption8,  &s_SupportCaption9,
    &s_SupportCaption10, &s_SupportCaption11, &s_SupportCaption12, &s_SupportCaption13, &s_SupportCaption14,
    &s_SupportCaption15, &s_SupportCaption16, &s_SupportCaption17, &s_SupportCaption18, &s_SupportCaption19,
    &s_SupportCaption20};

// What each row credits, beside its caption.
const char16_t* const kSupportNames[menu_support::kCreditCount] = {u"Wings, rotors, engines",
                                                                   u"Bodies, joints, contacts",
                                                                   u"Wind and thermals",
                                                                   u"Transmitters, joysticks",
                                                                   u"Calibration wizard",
                                                                   u"Stick-mover device",
                                                                   u"OpenGL and Vulkan",
                                                                   u"Shadows, water and sky",
                                                                   u"Menus and 2D painter",
                                                                   u"Generated art and icons",
                                                                   u"Models and sceneries",
                                                                   u"Sounds and music",
                                                                   u"Contests and schools",
                                                                   u"Trainer autopilot",
                                                                   u"Visual aids",
                                                                   u"Multiplayer sessions",
                                                                   u"Voice chat",
                                                                   u"Dedicated server",
                                                                   u"Session discovery",
                                                                   u"Clock synchronisation",
                                                                   u"The " QZ_PRODUCT_NAME u" team"};

constexpr char kSupportModule[] = "menu_support";
constexpr char16_t kSupportRights[] = u"\u00a9 2026 The " QZ_PRODUCT_NAME u" developers";
constexpr float kSupportPanelRight = 0.65f; // the panel's width and the boxes' left edge, before margins
constexpr float kSupportTextSize = 0.0235f; // of H
constexpr float kSupportPitch = 1.05f;      // of the text size
// Used to centre the icons: the constructor takes half of it off the box's middle to get their
// left edge.
constexpr float kSupportIconSide = 0.12f;
constexpr float kSupportIconLift = 0.012f;
constexpr uint32_t kSupportBottomLeft = 0; // DrawText: left edge at x, cell bottom at y
constexpr float kSupportTextGrey[4] = {0.9f, 0.9f, 0.9f, 1.0f};
constexpr float kSupportWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};

bool IsAsciiLetter(char c)
{
    // Plain ranges, so the result does not depend on the C locale and a byte outside ASCII is
    // never a letter.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char LowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

void SetSupportTextColor(qzpaint& painter, const float (&color)[4])
{
    // Writes into the painter's own default style, so the colour stays for later drawing that uses
    // that style. Frame therefore sets white again before the controls are drawn.
    std::copy(color, color + 4, painter.GetDefaultStyle().color);
}
} // namespace

// The usable height under the title bar holds two equal boxes and three margins: below, between
// and above them. The upper box thus starts at one box height plus two margins, and the boxes'
// right edge is 0.65 + margin + 0.35 - 2 * margin, one margin short of 1. Members are initialised
// in the order they are declared, so margin and box_height have to be declared before the members
// computed from them.
menu_support::layout::layout(float height)
    : margin(menu_screen::kTitleBarMargin * height)
    , box_left(kSupportPanelRight + margin)
    , box_width(1.0f - kSupportPanelRight - 2.0f * margin)
    , box_height(((1.0f - menu_screen::kTitleBarHeight - menu_screen::kTitleBarMargin) * height - 3.0f * margin) * 0.5f)
    , lower_bottom(margin)
    , upper_bottom(box_height + 2.0f * margin)
{
}

menu_support::menu_support(float height, module_config* settings, const qzstring_u8& infoAddress,
                           const qzstring_u8& supportAddress, const qzstring_path& guide, page_opener opener)
    : menu_screen(height, qzstring(), true, true)
    , m_Layout(height)
    , m_Opener(std::move(opener))
{
    m_ProgramLogo.texture = qztexture_ref::Load("texture/logo_program");
    m_MakerLogo.texture = qztexture_ref::Load("texture/logo_maker");
    // Stays empty without settings, and WithLanguage then leaves the addresses as they are.
    qzstring_u8 language;
    if (settings != nullptr)
    {
        settings->Read([&language](const qzsettings_sim& values) { language = values.language; });
    }
    // Both pages have to be chosen before the icons are made: AddIcon copies its page into the
    // handlers and decides from it whether the icon is off.
    m_InfoPage = ChoosePage(infoAddress, language, guide, "information page");
    m_SupportPage = ChoosePage(supportAddress, language, guide, "support page");

    const float iconX = m_Layout.box_left + m_Layout.box_width / 2.0f - kSupportIconSide / 2.0f;
    m_WebIcon =
        AddIcon(m_Layout.upper_bottom + kSupportIconLift, "texture/menu_icon_web", m_InfoPage, "information page");
    m_HelpIcon =
        AddIcon(m_Layout.lower_bottom + kSupportIconLift, "texture/menu_icon_help", m_SupportPage, "support page");
    // AddIcon places icons at x = 0 and returns null on failure, so the centred position is set
    // here, only for icons that exist.
    if (m_WebIcon != nullptr)
    {
        m_WebIcon->m_X0 = iconX;
    }
    if (m_HelpIcon != nullptr)
    {
        m_HelpIcon->m_X0 = iconX;
    }
    // Return opens the information page at once.
    GetTree().SetFocus(m_WebIcon);
}

menu_support::page menu_support::ChoosePage(const qzstring_u8& address, const qzstring_u8& language,
                                            const qzstring_path& guide, const char* what)
{
    // Ends up with an address or a file, never both. Both stay empty when neither source is
    // usable, which AddIcon takes as the sign to disable the icon.
    page target;
    if (!address.IsEmpty() && CanBeReached(address))
    {
        target.address = WithLanguage(address, language);
        return target;
    }
    // An address that was set but rejected is logged, then treated like a missing one, so the
    // guide gets its turn.
    if (!address.IsEmpty())
    {
        qzsysdebug::Debug(false, kSupportModule, "WARNING: %s address '%s' names no reachable host; ignored\n", what,
                          address);
    }
    // The file is looked for once, when the page is built; a guide that turns up later is not
    // noticed until the screen is made anew.
    if (!guide.IsEmpty() && qzsysfile_PathExists(guide))
    {
        target.file = guide;
    }
    else if (!guide.IsEmpty())
    {
        qzsysdebug::Debug(false, kSupportModule, "WARNING: guide '%s' not found\n", guide);
    }
    return target;
}

bool menu_support::CanBeReached(const qzstring_u8& address)
{
    // A view into the address's own characters: nothing is copied, and the cuts below only move
    // the view's ends. No connection or name lookup is made; the answer rests on the host's
    // spelling alone.
    const std::string_view text(address.GetData(), address.GetLength());
    const size_t scheme = text.find("://");
    // An address without a scheme is read from its first character.
    const size_t start = scheme == std::string_view::npos ? 0 : scheme + 3;
    // With no path, query or fragment the search gives npos; the count is then far too large and
    // substr cuts it to the end of the text.
    std::string_view host = text.substr(start, text.find_first_of("/?#", start) - start);
    // User information goes before the port is cut off, since it may hold a colon itself: cutting
    // "name:word@host" at the colon first would leave "name" as the host.
    const size_t user = host.rfind('@');
    if (user != std::string_view::npos)
    {
        host.remove_prefix(user + 1);
    }
    host = host.substr(0, host.find(':'));
    while (!host.empty() && host.back() == '.')
    {
        host.remove_suffix(1); // the root's dot
    }
    constexpr std::string_view kReserved = "invalid";
    // Only a host whose last label is exactly the reserved word is turned down. "notinvalid" has
    // 10 characters, so index 10 - 7 - 1 = 2 holds a "t" and it passes; in "a.invalid" index 1 is
    // the dot and the comparison below decides. Testing the sizes first keeps the unsigned
    // subtraction from wrapping. An empty host is shorter than the word and also passes.
    if (host.size() < kReserved.size() ||
        (host.size() > kReserved.size() && host[host.size() - kReserved.size() - 1] != '.'))
    {
        return true;
    }
    const std::string_view last = host.substr(host.size() - kReserved.size());
    // Host names ignore case, so the host's letters are lowered; kReserved has to stay in lower
    // case for this to match.
    return !std::equal(last.begin(), last.end(), kReserved.begin(), [](char a, char b) { return LowerAscii(a) == b; });
}

const qzstring& menu_support::GetInfoText() const
{
    // The guide's text appears only when the file is what the icon opens. With neither address nor
    // file, the website text is shown.
    return (m_InfoPage.address.IsEmpty() && !m_InfoPage.file.IsEmpty() ? s_SupportTextGuide : s_SupportTextWebsite)
        .GetText();
}

const qzstring& menu_support::GetSupportText() const
{
    return (m_SupportPage.address.IsEmpty() && !m_SupportPage.file.IsEmpty() ? s_SupportTextGuideSupport
                                                                             : s_SupportTextSupport)
        .GetText();
}

paint_iconbutton* menu_support::AddIcon(float y, const char* texture, const page& target, const char* what)
{
    // The page is captured by copy because the handler runs long after this call has returned. It
    // also holds this, so it must not run once the screen is gone.
    const auto open = [this, target](const void*, const void*) { return OpenPage(target); };
    auto* icon = new (std::nothrow)
        paint_iconbutton(0.0f, y, qzstring_path::ConstructFromChars(UINT64_MAX, texture), paint_handler(open));
    if (icon == nullptr)
    {
        return nullptr;
    }
    // The tap and Return both open the page.
    icon->SetHandler(paint_event::Activate, paint_handler(open));
    // The icon is still added when there is nothing to open, only disabled, so the box keeps its
    // picture and the log says why.
    if (target.address.IsEmpty() && target.file.IsEmpty())
    {
        qzsysdebug::Debug(false, kSupportModule,
                          "WARNING: no %s address in the settings and no guide, its icon is off\n", what);
        icon->m_State = paint_control::kDisabled;
    }
    // Null also when the tree does not take the icon, so the members hold only icons that were
    // appended.
    return GetTree().Append(icon) != nullptr ? icon : nullptr;
}

bool menu_support::OpenPage(const page& target)
{
    // An opener given to the constructor replaces the system calls altogether, and it is called
    // even with an empty page. Without one the address goes before the file, and an empty page
    // opens nothing.
    if (m_Opener)
    {
        m_Opener(target);
    }
    else if (!target.address.IsEmpty())
    {
        qzsysmisc::OpenUrlInBrowser(target.address);
    }
    else if (!target.file.IsEmpty())
    {
        qzsysmisc::OpenFile(target.file);
    }
    // The result is the same whether or not something was opened, so it cannot be used to detect a
    // failure.
    return true;
}

qzstring_u8 menu_support::WithLanguage(const qzstring_u8& address, const qzstring_u8& language)
{
    qzstring_u8 page = address;
    // The setting up to its first zero byte, as a C string would read it.
    const uint64_t length =
        std::find(language.GetData(), language.GetData() + language.GetLength(), '\0') - language.GetData();
    // Exactly two ASCII letters count as a language: "de" adds "?lang=de", while "deu", "d1" or an
    // empty setting add nothing. The length is tested first, so the two characters are read only
    // when they are there.
    if (!page.IsEmpty() && length == 2 && IsAsciiLetter(language.GetData()[0]) && IsAsciiLetter(language.GetData()[1]))
    {
        page.AppendChars(6, "?lang=");
        // The count of 2 keeps any zero bytes after the code out of the address.
        page.AppendChars(2, language.GetData());
    }
    return page;
}

qzstring menu_support::MakeVersionLine()
{
    qzstring line = qzstring::ConstructFromChars(UINT64_MAX, qzversion::GetVersionText());
    line.AppendChars(2, " (");
    line.AppendChars(UINT64_MAX, qzversion::GetBuildDate());
    line.AppendChars(1, ")");
    return line;
}

// Needs a painter: GetPainter's result is used unchecked, and Frame calls this only inside its own
// null test. Origin and scale are set to the rectangle so that the picture spans it once; a width
// of 0.25 gives a scale of 4. An empty side gets scale 0 instead of a division by zero.
void menu_support::DrawLogo(qzpaint_style& style, float x, float y, float width, float height)
{
    style.texture_origin[0] = x;
    style.texture_origin[1] = y;
    style.texture_scale[0] = width > 0.0f ? 1.0f / width : 0.0f;
    style.texture_scale[1] = height > 0.0f ? 1.0f / height : 0.0f;
    GetPainter()->FillRect(x, y, width, height, style);
}

void menu_support::Frame(const qzprogrammodule_frame& frame)
{
    qzpaint* painter = GetPainter();
    // Without a painter the drawing is skipped, but the controls below are still updated and the
    // test log still written.
    if (painter != nullptr)
    {
        // Coordinates run from 0 to 1 across the width and from 0 to a upwards: 1920 by 1080 gives
        // a = 0.5625. A frame without width counts as square, which avoids dividing by zero.
        const float a = frame.width > 0 ? float(frame.height) / float(frame.width) : 1.0f;
        painter->Begin(qzrenderer_rect{frame.x, frame.y, frame.width, frame.height, a});
        DrawBackground(*painter, s_SupportTextTitle.GetText());
        const float f = kTitleBarMargin * a;
        const float s = kSupportTextSize * a;
        const float pitch = kSupportPitch * s;

        // The left panel and its logos: the program's centred under its top, the maker's small at its left.
        const float d = (1.0f - kTitleBarHeight - kTitleBarMargin) * a - 2.0f * f;
        // The panel starts at f and is g wide, so it ends at 0.65. Its top, d + f, equals the
        // upper box's top when a is the height the layout was built with.
        const float g = kSupportPanelRight - f;
        const float lw = g / 2.0f;
        // The logo is four times as wide as high; 1.1 heights down from the panel's top leave a
        // gap of a tenth of its height above it.
        const float logoBottom = d + f - 1.1f * lw / 4.0f;
        DrawLogo(m_ProgramLogo, (g - lw) / 2.0f + f, logoBottom, lw, lw / 4.0f);
        const float mw = 0.15f * g;
        DrawLogo(m_MakerLogo, 2.5f * f, d + f - 1.5f * mw / 4.0f, mw, mw / 4.0f);
        DrawFrame(f, f, g, d);

        SetSupportTextColor(*painter, kSupportTextGrey);
        const float xt = 2.5f * f;
        const float yv = logoBottom + f - 4.0f * pitch;
        // The names' column starts right of the widest caption, with 5 percent to spare, so longer
        // translated captions push it along.
        float namesX = xt;
        for (const qzlocalizedtext* caption : kSupportCaptions)
        {
            const qzstring& text = caption->GetText();
            // The length is made signed before 1 is taken off: an empty caption then gives a last
            // index of -1 instead of a huge unsigned number.
            namesX = std::max(namesX, xt + 1.05f * painter->MeasureText(text, 0, int64_t(text.GetLength()) - 1, s));
        }
        qzpaint_style& style = painter->GetDefaultStyle();
        painter->DrawText(xt, yv, MakeVersionLine(), s, kSupportBottomLeft, style);
        painter->DrawText(xt, yv - pitch, qzstring::ConstructFromUtf16(UINT64_MAX, kSupportRights), s,
                          kSupportBottomLeft, style);
        // The version stands at yv and the rights line one pitch lower, so starting at three
        // pitches leaves one line blank.
        float y = yv - 3.0f * pitch;
        for (int32_t i = 0; i < kCreditCount; ++i)
        {
            painter->DrawTextLines(xt, y, kSupportCaptions[i]->GetText(), s);
            painter->DrawTextLines(namesX, y, qzstring::ConstructFromUtf16(UINT64_MAX, kSupportNames[i]), s);
            y -= pitch;
        }
        // Starts level with the version line and a fixed 0.3 right of the captions, so it does not
        // move when namesX does.
        painter->DrawTextWrapped(xt + 0.3f, yv, s_SupportCredits3rdParty.GetText(), s, pitch,
                                 kSupportPanelRight - 4.0f * f, kSupportBottomLeft);

        DrawFrame(m_Layout.box_left, m_Layout.upper_bottom, m_Layout.box_width, m_Layout.box_height);
        DrawFrame(m_Layout.box_left, m_Layout.lower_bottom, m_Layout.box_width, m_Layout.box_height);
        SetSupportTextColor(*painter, kSupportTextGrey);
        const float boxTextX = m_Layout.box_left + 1.5f * f;
        // The text is set in by 1.5 margins on the left, and taking off 3 leaves the same on the
        // right.
        const float boxTextWidth = m_Layout.box_width - 3.0f * f;
        // The first line's lower edge lies two margins and one line below the box's top. The step
        // passed is s, slightly tighter than the credits' pitch.
        painter->DrawTextWrapped(boxTextX, m_Layout.upper_bottom + m_Layout.box_height - 2.0f * f - pitch,
                                 GetInfoText(), s, s, boxTextWidth, kSupportBottomLeft);
        painter->DrawTextWrapped(boxTextX, m_Layout.lower_bottom + m_Layout.box_height - 2.0f * f - pitch,
                                 GetSupportText(), s, s, boxTextWidth, kSupportBottomLeft);
        // The controls' drawing starts from the style the background left.
        SetSupportTextColor(*painter, kSupportWhite);
    }
    // Comes after the panel and boxes so that the icons are drawn over them.
    GetTree().UpdateAndDraw(frame.time, frame.frame_time);
    if (painter != nullptr)
    {
        // Flushed only after the tree has drawn, so that the controls' drawing is included.
        painter->FlushBatch();
    }
    // Runs after the update, so the log describes the controls as they are in this frame; without
    // a registry nothing is logged.
    if (GetRegistry() != nullptr && GetRegistry()->GetTestLog())
    {
        LogControls(frame);
    }
}
