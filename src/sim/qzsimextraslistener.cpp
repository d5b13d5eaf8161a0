#include "sim/qzsimextraslistener.h"

void qzsimextraslistener::OnCreateWindows()
{
}

void qzsimextraslistener::OnShutdown()
{
}

void qzsimextraslistener::OnFrame(double, double)
{
}

void qzsimextraslistener::OnResetRequest(int32_t*)
{
}

void qzsimextraslistener::OnModelPlaced(int32_t)
{
}

void qzsimextraslistener::OnSceneryDefinition(qztree*)
{
}

void qzsimextraslistener::OnSceneryLoaded()
{
}

void qzsimextraslistener::OnModelChange()
{
}
