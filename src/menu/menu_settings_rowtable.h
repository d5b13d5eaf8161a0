#pragma once
#include <cstdint>

class paint_control_tinted;
class paint_group;
class paint_screen;

// How a settings page lays out its rows: each control is added with its row (0 at the top) and, optionally, the
// group it hangs under; Place moves every control by the page's column offset onto its row's band below the title
// bar and hands it to the page's control tree. Controls are built at their column's x and at y 0 (options, 0.05
// high) or 0.025 (labels), so that they end up centred on their band. A local of a page's constructor; render
// thread.
class menu_settings_rowtable
{
public:
    static constexpr uint32_t kCapacity = 32;
    // The content area's top, as a share of H: the title bar lies above it.
    static constexpr float kContentTop = 0.905f;

    explicit menu_settings_rowtable(paint_screen& page);
    // Deletes the controls that were added but never placed.
    ~menu_settings_rowtable();

    menu_settings_rowtable(const menu_settings_rowtable&) = delete;
    menu_settings_rowtable& operator=(const menu_settings_rowtable&) = delete;

    // Takes the control. A control that could not be made (null) leaves its row out, with a log line, and the rest
    // of the page works; so does a control added to a full table, which is deleted.
    void Add(int32_t row, paint_control_tinted* control, paint_group* group = nullptr);
    // rows bands of contentHeight / rows each from the content area's top; every control moved by (offsetX, its
    // row's place) and appended under its group's node (the root when it names none or the group is not in the
    // tree), in the order added; then the focus goes to the first focusable control. A row count below 1 or a
    // height that is not positive and finite places nothing.
    void Place(int32_t rows, float offsetX, float contentHeight);

    uint32_t GetCount() const { return m_Count; }

private:
    struct entry
    {
        int32_t row = 0;
        paint_control_tinted* control = nullptr; // owned until placed
        paint_group* group = nullptr;
    };

    paint_screen& m_Page;
    entry m_Entries[kCapacity];
    uint32_t m_Count = 0;
};
