/*
 * Defines the virtual destructor, which drops the handle's shared data reference.
 */
#include "system/qzsoundhandle.h"

#include "system/qzsounddata.h"

qzsoundhandle::~qzsoundhandle() = default;
