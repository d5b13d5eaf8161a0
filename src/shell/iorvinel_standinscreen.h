#pragma once
#include "shell/qzprogrammodule.h"

// A screen that shows only the screen pass's clear colour: it stands in for a menu or the flight module the
// program does not have yet, so a start still reaches a frame. Escape leaves it: the stand-in main menu ends the
// program, any other goes back. The stand-in main menu opens the flight module at its first frame, so a start
// goes straight into flight until the real main menu exists, and coming back to it from flight ends the program. Render
// thread.
class iorvinel_standinscreen : public qzprogrammodule
{
public:
    iorvinel_standinscreen() = default;

    // opensFlight: open "sim" (the current screen going on the back stack) at the first frame.
    explicit iorvinel_standinscreen(bool opensFlight)
        : m_OpensFlight(opensFlight)
    {
    }

    void Activate(float aspect) override;
    void Frame(const qzprogrammodule_frame& frame) override;
    void OnEscape() override;

private:
    bool m_OpensFlight = false;
    bool m_FirstFrameSeen = false;
    bool m_BackFromFlight = false; // made current again after the flight module was left
};
