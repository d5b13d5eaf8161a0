#pragma once
#include "core/numerics/qzvector3d.h"

class qzcontactsolver;
class rigidbody;
struct qzcontact;

// The force of one contact point of a hull (lever arm r from the body's centre, unit normal n, depth d, world
// frame): a spring on the depth along the normal, the full damping along the normal and a tenth of it across.
// Against a partner hull of another model the velocity is taken relative to the partner's at the same point and
// the softer stiffness and damping of the two apply; a partner that refuses the contact gives no force. Writes
// and returns result. Compute thread.
qzvector3d& qzcontact_Force(qzvector3d& result, const qzcontact& point, const qzcontactsolver& record,
                            const rigidbody& body, const qzcontactsolver* partner);
