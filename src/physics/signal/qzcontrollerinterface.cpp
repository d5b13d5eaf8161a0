/*
 * Gives the interface its default behaviour, so an implementation must supply only
 * GetFunctionValue.
 */
#include "physics/signal/qzcontrollerinterface.h"

qzcontrollerinterface::~qzcontrollerinterface() = default;

void qzcontrollerinterface::ListFunctions(qzlist<uint64_t>& hashes) const
{
    // Clearing drops entries left in a reused list.
    hashes.Clear();
}

void qzcontrollerinterface::SetFunctionValueByHash(uint64_t /*functionHash*/, float /*value*/)
{
}

void qzcontrollerinterface::Update(double /*frameTime*/, double /*simulationTime*/)
{
}
