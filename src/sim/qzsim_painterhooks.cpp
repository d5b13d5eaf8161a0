/*
 * Keeps one hook record for the whole program; Set overwrites it, Get returns it.
 */
#include "sim/qzsim_painterhooks.h"

namespace
{
qzsim_painterhooks g_PainterHooks;
} // namespace

const qzsim_painterhooks& qzsim_painterhooks::Get()
{
    return g_PainterHooks;
}

void qzsim_painterhooks::Set(const qzsim_painterhooks& hooks)
{
    g_PainterHooks = hooks;
}
