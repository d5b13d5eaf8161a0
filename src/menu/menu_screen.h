#pragma once
#include "core/strings/qzstring.h"
#include "menu/paint_event.h"
#include "menu/paint_screen.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class paint_backbutton;
class paint_image;
class qzpaint;

// The base of the full-screen menus: a paint_screen with the menus' common look, a background picture, a title bar
// of two thin lines with the title between them and an optional back arrow, drawn each frame under the controls
// with the shell's menu_painter. Screens derive from it and build their controls in their constructors. Made by a
// module factory, deleted when left; render thread.
class menu_screen : public paint_screen
{
public:
    static constexpr float kTitleBarHeight = 0.08f; // of the view height
    static constexpr float kTitleBarMargin = 0.015f;

    // height: H as the factory has it. The arrow goes back through the module manager; the picture is
    // "texture/menu_background_plain".
    menu_screen(float height, const qzstring& title, bool backButton, bool background);
    ~menu_screen() override;

    // A back arrow centred at x 0.04 in the middle of the title bar, tapped: action. A second one replaces the
    // first, with a warning.
    paint_backbutton* AddBackButton(paint_handler action);
    // The picture, the title bar's lines and the title, in the painter's current frame.
    void DrawBackground(qzpaint& painter, const qzstring& title);
    // A thin translucent box, as screens frame groups of controls.
    void DrawFrame(float x, float y, float width, float height);
    // The painter begun on the viewport, the background, every control updated and drawn, the batch closed.
    void Frame(const qzprogrammodule_frame& frame) override;

    qzpaint* GetPainter() const { return m_Painter; }

    paint_image* GetBackground() const { return m_Background.get(); }

    paint_backbutton* GetBackButton() const { return m_BackButton; }

    const qzstring& GetTitle() const { return m_Title; }

protected:
    // What a screen draws over the background and under the controls, in the frame's painter units.
    virtual void DrawContent(qzpaint& /*painter*/) {}

    // Under the module manager's test switch: each control that takes input or shows text as "test control"
    // lines with its window rectangle, again whenever they change, and "test focus" with the focus's line
    // whenever the focus moves to another line.
    void LogControls(const qzprogrammodule_frame& frame);

private:
    qzpaint* m_Painter = nullptr; // menu_painter when made; not owned
    std::unique_ptr<paint_image> m_Background;
    paint_backbutton* m_BackButton = nullptr; // owned by the tree
    qzstring m_Title;
    float m_ViewHeight = 1.0f; // painter units from the viewport's bottom to its top, as the last frame began
    std::vector<std::string> m_LoggedControls;
    int64_t m_LoggedFocus = -1; // the focus's line when last logged; -1 for none
};
