#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"
#include "core/sys/qzsysdebug.h"
#include "gui/base/qzgui_root.h"
#include "gui/base/qzgui_state.h"
#include "gui/base/qzguiframe.h"
#include "gui/base/qzguiitem.h"
#include "gui/base/qzguilayoutcheck.h"
#include "gui/base/qzguiwindow.h"
#include "sim/gui/qzsimgui.h"
#include "sim/qzsim_framerender.h"
#include "sim/qzsim_testswitch.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace
{
constexpr char kTestLogModule[] = "test";

// What a smoke test can click: buttons, boxes, tabs, icons, list and menu entries.
bool IsClickable(std::string_view type)
{
    static constexpr std::string_view kTypes[] = {
        "qzguibutton",       "qzguibuttonicon",       "qzguicheckbox",
        "qzguieditbox",      "qzguikeyselecticon",    "qzguilistbox",
        "qzguimenuselector", "qzguipulldownselector", "qzguiquicklaunchicon",
        "qzguiradiobutton",  "qzguiscrollbutton",     "qzguitab",
        "qzguiwindowbutton", "qzguilistboxpulldown",  "qzguiselectorframe", // a table's row, named by its first cell
        "qzguipivotplot",    "qzguipivotpoint", // a curve editor's plot and its draggable points
        "qzguiplot"};                           // the airfoil editor's curves
    for (std::string_view known : kTypes)
    {
        if (type == known)
        {
            return true;
        }
    }
    return false;
}

std::string Narrow(const qzstring& text)
{
    const qzstring_u8 bytes = qzstring_u8::ConstructFromString(text);
    std::string result(bytes.GetData(), bytes.GetLength());
    for (char& c : result)
    {
        // One line per record, and quotes stay the record's own.
        if (c == '\n' || c == '\r' || c == '\'')
        {
            c = ' ';
        }
    }
    return result;
}

// What the item shows, with the record's own quotes kept out.
std::string TextOf(const qzguiobject& object)
{
    std::string text = qzguilayoutcheck::TextOf(object);
    std::replace(text.begin(), text.end(), '\'', ' ');
    return text;
}

// Window pixels, x right and y down from the top-left corner, as a test clicks them.
std::string RectText(const qzguiarea& area)
{
    const int32_t screenHeight = qzgui_Root != nullptr ? qzgui_Root->GetAbsoluteRect().height : 0;
    char text[64];
    std::snprintf(text, sizeof(text), "%d %d %d %d", area.x, screenHeight - (area.y + area.height), area.width,
                  area.height);
    return text;
}

void CollectClickables(const qzguiobject& object, std::vector<std::string>& out)
{
    for (const qzguiobject* child : object.GetChildren())
    {
        const auto* item = dynamic_cast<const qzguiitem*>(child);
        if (item == nullptr || !item->IsShown())
        {
            continue;
        }
        if (IsClickable(item->GetTypeName()) && item->GetState() != qzguiitem::kDisabled)
        {
            out.push_back("type=" + std::string(item->GetTypeName()) + " text='" + TextOf(*item) +
                          "' rect=" + RectText(item->GetAbsoluteRect()));
        }
        CollectClickables(*item, out);
    }
}

struct seen_window
{
    std::string title;
    std::string geometry; // window and content rectangles
    std::vector<std::string> items;
    std::vector<std::string> layout; // the layout check's faults
    bool judged = false;             // the faults were logged once the window was whole
};

std::map<const qzguiitem*, seen_window>& Seen()
{
    static std::map<const qzguiitem*, seen_window> seen;
    return seen;
}

std::string TitleOf(const qzguiitem& item)
{
    const auto* window = dynamic_cast<const qzguiwindow*>(&item);
    if (window != nullptr && window->GetTitleItem() != nullptr)
    {
        return Narrow(window->GetTitleItem()->GetText());
    }
    return std::string(item.GetTypeName());
}

// Only whether it is whole, on its way or gone: a fade would otherwise log a line a frame.
const char* OpacityOf(const qzguiitem& item)
{
    const float opacity = item.GetOpacity();
    return opacity >= 1.0f ? "opaque" : (opacity > 0.0f ? "fading" : "clear");
}

std::string GeometryOf(const qzguiitem& item)
{
    std::string geometry = "window=" + RectText(item.GetAbsoluteRect());
    const auto* window = dynamic_cast<const qzguiwindow*>(&item);
    if (window != nullptr && window->GetContentFrame() != nullptr)
    {
        geometry += " content=" + RectText(window->GetContentFrame()->GetAbsoluteRect());
    }
    return geometry + " opacity=" + OpacityOf(item);
}

// The layout check's faults of a window, one record each, from the settled layout the frame drew.
std::vector<std::string> LayoutFaultsOf(const qzguiitem& item)
{
    std::vector<std::string> faults;
    const auto* root = dynamic_cast<const qzguiframe*>(qzgui_Root);
    if (root == nullptr || dynamic_cast<const qzguiwindow*>(&item) == nullptr)
    {
        return faults;
    }
    for (const qzguilayoutfault& fault : qzguilayoutcheck::CheckWindow(
             item, root->GetAbsoluteRect(), qzgui_MenuStripHeight(), qzsim_framerender::Get().GetGuiOverlays()))
    {
        std::string text = fault.text;
        std::replace(text.begin(), text.end(), '\'', ' ');
        faults.push_back("type=" + fault.type + " text='" + text + "' " + fault.what);
    }
    return faults;
}

std::string& LoggedMenuBar()
{
    static std::string logged;
    return logged;
}

// The menu bar fades like a window but is none: its opacity has a line of its own.
void LogMenuBar()
{
    std::string& logged = LoggedMenuBar();
    const auto* root = dynamic_cast<const qzguiframe*>(qzgui_Root);
    const qzguiitem* bar = root != nullptr ? root->GetMenuBar() : nullptr;
    const std::string now = bar != nullptr && bar->IsShown() ? OpacityOf(*bar) : "none";
    if (now != logged)
    {
        logged = now;
        qzsysdebug::Debug(false, kTestLogModule, "test menu bar %s\n", now.c_str());
    }
}

// The shown top-level windows of the screen and the open pull-downs, in screen order.
std::vector<const qzguiitem*> ShownTopLevel()
{
    std::vector<const qzguiitem*> shown;
    if (qzgui_Root == nullptr)
    {
        return shown;
    }
    for (const qzguiobject* child : qzgui_Root->GetChildren())
    {
        const auto* window = dynamic_cast<const qzguiwindow*>(child);
        if (window != nullptr && window->IsShown())
        {
            shown.push_back(window);
        }
    }
    for (const qzguiitem* popup : qzgui_Popups)
    {
        if (popup != nullptr && popup->IsShown())
        {
            shown.push_back(popup);
        }
    }
    return shown;
}
} // namespace

namespace qzsimgui
{
void LogTestWindows()
{
    std::map<const qzguiitem*, seen_window>& seen = Seen();
    const std::vector<const qzguiitem*> shown = ShownTopLevel();
    for (auto it = seen.begin(); it != seen.end();)
    {
        bool stillShown = false;
        for (const qzguiitem* item : shown)
        {
            stillShown = stillShown || item == it->first;
        }
        if (stillShown)
        {
            ++it;
            continue;
        }
        qzsysdebug::Debug(false, kTestLogModule, "test window close title='%s'\n", it->second.title.c_str());
        it = seen.erase(it);
    }
    for (const qzguiitem* item : shown)
    {
        seen_window now;
        now.title = TitleOf(*item);
        now.geometry = GeometryOf(*item);
        CollectClickables(*item, now.items);
        auto found = seen.find(item);
        const bool opened = found == seen.end();
        // Judged once whole: while a window fades in its layout is still settling. The layout tour waits for the
        // layout itself and judges the windows whose frames have faded out too.
        const bool whole =
            item->GetOpacity() >= 1.0f || qzsim_testswitch::Get().GetMode() == qzsim_testswitch::mode::layout;
        if (whole)
        {
            now.layout = LayoutFaultsOf(*item);
        }
        else if (!opened)
        {
            now.layout = found->second.layout;
        }
        if (opened)
        {
            qzsysdebug::Debug(false, kTestLogModule, "test window open title='%s' %s\n", now.title.c_str(),
                              now.geometry.c_str());
        }
        else if (found->second.geometry != now.geometry || found->second.title != now.title)
        {
            qzsysdebug::Debug(false, kTestLogModule, "test window move title='%s' %s\n", now.title.c_str(),
                              now.geometry.c_str());
        }
        if (opened || found->second.items != now.items || found->second.title != now.title)
        {
            for (size_t i = 0; i < now.items.size(); ++i)
            {
                qzsysdebug::Debug(false, kTestLogModule, "test item title='%s' index=%u %s\n", now.title.c_str(),
                                  static_cast<uint32_t>(i), now.items[i].c_str());
            }
        }
        if (whole &&
            (opened || found->second.layout != now.layout || found->second.title != now.title || !found->second.judged))
        {
            qzsysdebug::Debug(false, kTestLogModule, "test layout title='%s' faults=%u\n", now.title.c_str(),
                              static_cast<uint32_t>(now.layout.size()));
            for (size_t i = 0; i < now.layout.size(); ++i)
            {
                qzsysdebug::Debug(false, kTestLogModule, "test layout fault title='%s' index=%u %s\n",
                                  now.title.c_str(), static_cast<uint32_t>(i), now.layout[i].c_str());
            }
        }
        now.judged = whole || (!opened && found->second.judged);
        seen[item] = std::move(now);
    }
    LogMenuBar();
}

void ForgetTestWindows()
{
    Seen().clear();
    LoggedMenuBar().clear();
}
} // namespace qzsimgui
