#pragma once
#include "gui/base/qzguiwindow.h"
#include "support/qztest_gui.h"

#include <ostream>
#include <string_view>
#include <vector>

// Windows for the window and title-bar suites: they keep every event they are sent and may report another type
// name (a derived dialog, a view window). Tests only.
class qzgui_testwindow : public qzguiwindow
{
public:
    explicit qzgui_testwindow(std::string_view typeName = "qzguiwindow", int style = 0)
        : qzguiwindow(style)
        , m_TypeName(typeName)
    {
    }

    std::string_view GetTypeName() const override { return m_TypeName; }

    int HandleEvent(int id, void* parameter) override
    {
        events.push_back(id);
        return qzguiwindow::HandleEvent(id, parameter);
    }

    // A closed window of the root with that rectangle; the root neither opens nor places it.
    static qzgui_testwindow* Add(int x, int y, int width, int height, std::string_view typeName = "qzguiwindow")
    {
        auto* window = new qzgui_testwindow(typeName);
        qztest_gui::Root().AddFreeChild(window, 0, {});
        window->SetSize(width, height);
        window->SetPosition(x, y);
        window->UpdatePositionIfPending();
        return window;
    }

    std::vector<int> events;

private:
    std::string_view m_TypeName;
};

// A rectangle that prints as (x, y, width, height).
struct qzgui_testrect
{
    int x, y, width, height;

    friend bool operator==(const qzgui_testrect&, const qzgui_testrect&) = default;

    friend std::ostream& operator<<(std::ostream& out, const qzgui_testrect& r)
    {
        return out << "(" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << ")";
    }

    static qzgui_testrect Of(const qzguiitem& item)
    {
        const qzguiarea& r = item.GetRect();
        return {r.x, r.y, r.width, r.height};
    }
};
