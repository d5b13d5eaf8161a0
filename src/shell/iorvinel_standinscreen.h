#pragma once
#include "core/qzstring_u8.h"
#include "shell/qzprogrammodule.h"

// A screen that shows only the screen pass's clear colour: it stands in for a menu or the flight module the
// program does not have yet, so a start still reaches a frame. Render thread.
class iorvinel_standinscreen : public qzprogrammodule
{
public:
    explicit iorvinel_standinscreen(const qzstring_u8& name)
        : m_Name(name)
    {
    }

    const qzstring_u8& GetName() const { return m_Name; }

private:
    qzstring_u8 m_Name;
};
