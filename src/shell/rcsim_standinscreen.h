#pragma once
#include "shell/qzprogrammodule.h"

// A screen that shows only the screen pass's clear colour: it stands in for a menu or the flight module the
// program does not have yet, so a start still reaches a frame. Escape leaves it: a stand-in main menu ends the
// program, any other goes back. Render thread.
class rcsim_standinscreen : public qzprogrammodule
{
public:
    void OnEscape() override;
};
