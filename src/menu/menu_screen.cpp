/*
 * Gives the menu screens their common frame: a background, a title bar between two lines, an
 * optional back arrow and the drawing order. Frame opens the painter's batch, draws background,
 * title and the derived screen's content, lets the control tree update and draw on top, and closes
 * the batch. The drawing helpers change the colour in the painter's default style and put opaque
 * white back before they return. With the test log on, LogControls then walks the tree and logs
 * the controls in window pixels when something has changed.
 */
#include "menu/menu_screen.h"

#include "core/strings/qzstring_u8.h"
#include "core/sys/qzsysdebug.h"
#include "menu/menu_painter.h"
#include "menu/paint_backbutton.h"
#include "menu/paint_control.h"
#include "menu/paint_image.h"
#include "menu/qzpaint.h"
#include "menu/qzpaint_style.h"
#include "renderer/qzrenderer_records.h"
#include "shell/qzapplication.h"
#include "shell/qzprogrammodule_registry.h"

#include <cxxabi.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <typeinfo>
#include <utility>

namespace
{
constexpr char kCommonModule[] = "menu_common";
constexpr float kLineWidth = 0.001f;
constexpr float kTitleSize = 0.05f; // of the view height
constexpr uint32_t kCentred = 17;   // DrawText: centred both ways

void SetColor(qzpaint_style& style, float red, float green, float blue, float alpha)
{
    style.color[0] = red;
    style.color[1] = green;
    style.color[2] = blue;
    style.color[3] = alpha;
}

// The class's own name, as the program spells it: the name behind any namespace.
std::string ClassName(const paint_control& control)
{
    const char* mangled = typeid(control).name();
    int status = 0;
    char* plain = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    // The demangler's buffer comes from malloc, so the name is copied before the free; when
    // demangling fails the raw name is used and free gets null, which does nothing.
    std::string name = status == 0 && plain != nullptr ? plain : mangled;
    std::free(plain);
    const size_t scope = name.rfind("::");
    return scope == std::string::npos ? name : name.substr(scope + 2);
}

// One line per record, and the record's own quotes stay its own.
std::string Narrow(const qzstring& text)
{
    const qzstring_u8 bytes = qzstring_u8::ConstructFromString(text);
    // Works byte by byte, which cannot split a longer character, since these three codes never
    // occur inside one in UTF-8. "Don't" comes out as "Don t".
    std::string result(bytes.GetData(), bytes.GetLength());
    std::replace_if(
        result.begin(), result.end(), [](char c) { return c == '\n' || c == '\r' || c == '\''; }, ' ');
    return result;
}

bool TakesInput(const paint_control& control)
{
    if (control.m_Focusable != 0)
    {
        return true;
    }
    for (uint32_t event = 0; event < paint_control::kEventCount; ++event)
    {
        if (control.HasHandler(paint_event(event)))
        {
            return true;
        }
    }
    return false;
}

// Where a rectangle in menu units lies on the window, as a test clicks it: the painter spans the viewport's width
// with 1 and its height with the viewport's aspect, the screen framebuffer around the viewport spans the window,
// window y runs down from the top.
class windowmapping
{
public:
    windowmapping(const qzprogrammodule_frame& frame, int32_t windowWidth, int32_t windowHeight)
        : m_Frame(frame)
        , m_WindowHeight(windowHeight)
        , m_ScaleX(frame.screen_width > 0 ? double(windowWidth) / frame.screen_width : 1.0)
        , m_ScaleY(frame.screen_height > 0 ? double(windowHeight) / frame.screen_height : 1.0)
        , m_Aspect(frame.width > 0 ? double(frame.height) / frame.width : 1.0)
    {
    }

    // False for a rectangle that is not finite on the window.
    bool Map(float x, float y, float width, float height, int32_t (&out)[4]) const
    {
        // Dividing y by the aspect turns menu units into a fraction of the viewport's height. With
        // a viewport and framebuffer of 1600 x 900 on an 800 x 450 window, both scales are 0.5 and
        // the aspect is 0.5625: x 0.25, y 0, width 0.5 and height 0.05625 give left 200, right
        // 600, top 405 and bottom 450.
        const double left = (m_Frame.x + double(x) * m_Frame.width) * m_ScaleX;
        const double right = (m_Frame.x + double(x + width) * m_Frame.width) * m_ScaleX;
        const double top = m_WindowHeight - (m_Frame.y + double(y + height) / m_Aspect * m_Frame.height) * m_ScaleY;
        const double bottom = m_WindowHeight - (m_Frame.y + double(y) / m_Aspect * m_Frame.height) * m_ScaleY;
        // Far beyond any window, a rounded pixel would overflow.
        constexpr double kLimit = 1e9;
        for (const double edge : {left, right, top, bottom})
        {
            // Negated so that NaN fails too, as from a viewport of zero height. With each edge
            // below 1e9 in size, the difference of two stays below 2e9 and fits 32 bits.
            if (!(std::fabs(edge) < kLimit))
            {
                return false;
            }
        }
        out[0] = int32_t(std::lround(left));
        out[1] = int32_t(std::lround(top));
        // Width and height come from the rounded edges, so neighbours that share an edge still
        // meet: edges 10.4 and 20.6 give 10 and a width of 11, not the rounded 10.2.
        out[2] = int32_t(std::lround(right)) - out[0];
        out[3] = int32_t(std::lround(bottom)) - out[1];
        return true;
    }

private:
    qzprogrammodule_frame m_Frame;
    int32_t m_WindowHeight = 0;
    double m_ScaleX = 1.0;
    double m_ScaleY = 1.0;
    double m_Aspect = 1.0;
};

// Pre-order, as the tree draws them; (x, y) is the node's absolute lower-left corner.
// focusLine: the focus's line, -1 while it has none.
void Collect(const paint_node* node, float x, float y, const windowmapping& mapping, const paint_control* focus,
             std::vector<std::string>& out, int64_t& focusLine)
{
    const paint_control& control = *node->data;
    // A hidden control takes its whole subtree out of the log, since the children are visited
    // further down.
    if (control.m_State == paint_control::kHidden)
    {
        return;
    }
    const qzstring* text = control.GetText();
    const bool showsText = text != nullptr && !text->IsEmpty();
    int32_t rect[4] = {};
    // A control that fails here is left out, but its children are still visited; if it has the
    // focus, focusLine keeps its -1.
    if ((TakesInput(control) || showsText) && mapping.Map(x, y, control.m_Width, control.m_Height, rect))
    {
        char place[80];
        std::snprintf(place, sizeof(place), "' rect=%d %d %d %d", rect[0], rect[1], rect[2], rect[3]);
        if (&control == focus)
        {
            focusLine = int64_t(out.size());
        }
        out.push_back("type=" + ClassName(control) + " text='" + (showsText ? Narrow(*text) : std::string()) + place);
    }
    for (const paint_node* child = node->first_child; child != nullptr; child = child->next)
    {
        // m_Xc and m_Yc move the children but not the control's own rectangle: a control at x 0.1
        // with m_Xc 0.02 puts a child with m_X0 0.3 at 0.42.
        Collect(child, x + control.m_Xc + child->data->m_X0, y + control.m_Yc + child->data->m_Y0, mapping, focus, out,
                focusLine);
    }
}
} // namespace

// The screen keeps the painter that is set at this moment; where it is null, Frame and DrawFrame
// leave out their own drawing.
menu_screen::menu_screen(float height, const qzstring& title, bool backButton, bool background)
    : paint_screen(height, menu_painter)
    , m_Painter(menu_painter)
    , m_Title(title)
    , m_ViewHeight(GetScreenHeight())
{
    if (backButton)
    {
        AddBackButton(
            [this](const void*, const void*)
            {
                // Virtual and called at the press, not during construction, so a derived screen's
                // override is the one that runs.
                OnBack();
                return true;
            });
    }
    if (background)
    {
        // Half the texture across the width, square texels whatever the screen's height.
        const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        const float span = 0.5f / GetScreenHeight();
        m_Background = std::make_unique<paint_image>("texture/menu_background_plain", white, span, span);
    }
}

menu_screen::~menu_screen() = default;

// A second call replaces the first arrow. m_BackButton is cleared before the new one is made, so
// it stays null when that fails, and null is returned.
paint_backbutton* menu_screen::AddBackButton(paint_handler action)
{
    if (m_BackButton != nullptr)
    {
        qzsysdebug::Debug(false, kCommonModule, "WARNING: back button already added!!!!!!!!!!!!!!!!!!!!\n");
        GetTree().Remove(m_BackButton);
        m_BackButton = nullptr;
    }
    const float height = GetScreenHeight();
    const float side = 0.09f * height;
    const float centreY = (1.0f - kTitleBarHeight / 2.0f - kTitleBarMargin) * height;
    auto* arrow =
        new (std::nothrow) paint_backbutton(0.04f - side / 2.0f, centreY - side / 2.0f, side, side, std::move(action));
    if (arrow == nullptr || GetTree().Append(arrow) == nullptr)
    {
        return nullptr;
    }
    m_BackButton = arrow;
    return arrow;
}

void menu_screen::DrawBackground(qzpaint& painter, const qzstring& title)
{
    if (m_Background != nullptr)
    {
        m_Background->Draw(painter, true);
    }
    const float h = m_ViewHeight;
    const float bar = kTitleBarHeight * h;
    const float margin = kTitleBarMargin * h;
    qzpaint_style& style = painter.GetDefaultStyle();
    SetColor(style, 1.0f, 1.0f, 1.0f, 0.4f);
    painter.DrawLine(0.0f, h - margin, 1.0f, h - margin, kLineWidth, style);
    painter.DrawLine(0.0f, h - margin - bar, 1.0f, h - margin - bar, kLineWidth, style);
    if (!title.IsEmpty())
    {
        SetColor(style, 0.9f, 0.9f, 0.9f, 1.0f);
        painter.DrawText(0.5f, h - bar / 2.0f - margin, title, kTitleSize * h, kCentred, style);
    }
    // The style belongs to the painter and outlives this call; without the reset, later drawing
    // with it would take on the title's colour.
    SetColor(style, 1.0f, 1.0f, 1.0f, 1.0f);
}

void menu_screen::DrawFrame(float x, float y, float width, float height)
{
    if (m_Painter == nullptr)
    {
        return;
    }
    const float corners[8] = {x, y, x + width, y, x + width, y + height, x, y + height};
    qzpaint_style& style = m_Painter->GetDefaultStyle();
    SetColor(style, 1.0f, 1.0f, 1.0f, 0.4f);
    m_Painter->DrawPolyline(corners, 4, kLineWidth, style);
    SetColor(style, 1.0f, 1.0f, 1.0f, 1.0f);
}

void menu_screen::Frame(const qzprogrammodule_frame& frame)
{
    // The painter's list is played by the front end in its screen pass, after the screen's own drawing, so the
    // batch is closed here and the front end's Begin does not disturb it.
    if (m_Painter != nullptr)
    {
        const float aspect = frame.width > 0 ? float(frame.height) / float(frame.width) : 1.0f;
        m_Painter->Begin(qzrenderer_rect{frame.x, frame.y, frame.width, frame.height, aspect});
        // Set before DrawBackground, which lays out the lines and the title from it.
        m_ViewHeight = aspect;
        DrawBackground(*m_Painter, m_Title);
        DrawContent(*m_Painter);
    }
    // Runs even without a painter, so the controls go on being updated; it comes after the
    // content, so they lie on top of it.
    GetTree().UpdateAndDraw(frame.time, frame.frame_time);
    if (m_Painter != nullptr)
    {
        m_Painter->FlushBatch();
    }
    if (GetRegistry() != nullptr && GetRegistry()->GetTestLog())
    {
        LogControls(frame);
    }
}

void menu_screen::LogControls(const qzprogrammodule_frame& frame)
{
    const qzapplication* application = qzapplication::GetInstance();
    // Without a known window size the framebuffer's stands in, which makes both scales 1 and the
    // rectangles framebuffer pixels.
    const bool window = application != nullptr && application->m_WindowWidth > 0 && application->m_WindowHeight > 0;
    const windowmapping mapping(frame, window ? application->m_WindowWidth : frame.screen_width,
                                window ? application->m_WindowHeight : frame.screen_height);
    std::vector<std::string> lines;
    int64_t focusLine = -1;
    if (GetTree().GetRoot() != nullptr)
    {
        Collect(GetTree().GetRoot(), 0.0f, 0.0f, mapping, GetTree().GetFocus(), lines, focusLine);
    }
    // One difference logs the whole list again, so the indices in the log belong to one complete
    // listing.
    if (lines != m_LoggedControls)
    {
        for (size_t i = 0; i < lines.size(); ++i)
        {
            qzsysdebug::Debug(false, kCommonModule, "test control screen=%s index=%u %s\n", GetName(), uint32_t(i),
                              lines[i].c_str());
        }
        m_LoggedControls = std::move(lines);
    }
    // After the control lines, so that the index names a line already logged.
    if (focusLine != m_LoggedFocus && focusLine >= 0)
    {
        qzsysdebug::Debug(false, kCommonModule, "test focus screen=%s index=%u\n", GetName(), uint32_t(focusLine));
    }
    m_LoggedFocus = focusLine;
}
