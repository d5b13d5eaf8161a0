#pragma once
#include "core/memory/qzlist.h"

class qzmemberbase;
class qzmodel;
struct qzmodel_crosslink;

// The program's cross-model links grow by half their capacity plus 4.
using qzmodel_crosslinklist = qzlist<qzmodel_crosslink, 4>;

// A component property of one model that points at a component of another model (a tow line, a pilot in a
// cockpit). All of them form one global list, so that clearing either model can null the property before the
// referenced component dies. The users (commands, contests, model clearing) all run on the simulator's
// per-frame thread; no lock.
struct qzmodel_crosslink
{
    // Appends one record and returns it; the pointer is valid until the list next changes.
    static qzmodel_crosslink* Append(qzmodel* owner, qzmodel* target, void* object, const qzmemberbase* member);

    static qzmodel_crosslinklist& GetList();

    qzmodel* owner = nullptr;             // the model whose component holds the property
    qzmodel* target = nullptr;            // the model whose component the property points at
    void* object = nullptr;               // the holding component
    const qzmemberbase* member = nullptr; // the property, a component reference
};

// Nulls the property of, and removes, every record whose owner or target is the model, keeping the order of
// the rest.
void qzmodel_RemoveLinks(const qzmodel* model);
