#pragma once
#include <cstdint>

class qzcontrollerinterface;
class qzmodel;

// Binds the model's first receiver (of class receiver or derived from it) to the pilot's controller and
// rebuilds the model's text of used control functions; further receivers stay unbound. A null controller
// leaves the receiver's controller as it was. False, with an error line, when the model has no receiver.
// Simulator's thread, between physics steps.
bool qzmodel_AssignController(qzmodel& model, qzcontrollerinterface* controller, int32_t modelType);
// Unbinds every receiver of the model (binding with a null controller would keep the old one). Before the
// pilot's controller is deleted. Simulator's thread, between physics steps.
void qzmodel_UnbindController(qzmodel& model);
