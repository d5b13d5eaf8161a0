/*
 * Keeps one program-wide hook record; Set overwrites it in place, so references from Get stay
 * valid.
 */
#include "sim/qzsim_sceneryhooks.h"

namespace
{
qzsim_sceneryhooks g_SceneryHooks;
} // namespace

const qzsim_sceneryhooks& qzsim_sceneryhooks::Get()
{
    return g_SceneryHooks;
}

void qzsim_sceneryhooks::Set(const qzsim_sceneryhooks& hooks)
{
    g_SceneryHooks = hooks;
}
