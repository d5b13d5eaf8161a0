#pragma once
#include "shell/qzprogrammodule.h"

// A screen that shows only the screen pass's clear colour: it stands in for a menu or the flight module the
// program does not have yet, so a start still reaches a frame. Render thread.
class iorvinel_standinscreen : public qzprogrammodule
{
};
