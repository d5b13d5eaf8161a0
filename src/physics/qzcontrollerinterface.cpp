/*
 * Gives the controller interface's virtual destructor its single out-of-line definition.
 */
#include "physics/qzcontrollerinterface.h"

qzcontrollerinterface::~qzcontrollerinterface() = default;
