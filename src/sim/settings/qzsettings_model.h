#pragma once
#include "core/strings/qzstring.h"
#include "core/types/qztype.h"

// One pilot's aircraft choice, embedded twice in the simulator settings. Render thread; no lock.
class qzsettings_model
{
public:
    QZ_DECLARE_TYPE(qzsettings_model, void, "qzsettings_model");

    static qztype& GetType() { return qztype::Get<qzsettings_model>(); }

    void Assign(const qzsettings_model& source);
    // Takes the six texts over; the source's become empty.
    void MoveAssign(qzsettings_model& source);
    // Fills an empty display name from `model`; a configuration that begins with the whole folder name (case
    // counts) is an older file's spelling of the plain aircraft, so configuration, geometry and display name
    // become the folder name. An empty `model` therefore empties all three.
    void Normalize();

    qzstring model_path; // folder that holds the aircraft folders, ending in "/"
    qzstring model;      // aircraft folder name
    qzstring model_geometry;
    qzstring model_config;
    qzstring model_paint;
    qzstring model_display; // name shown to the user
};
