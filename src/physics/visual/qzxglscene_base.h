#pragma once
#include "core/memory/qzlist.h"

class qzxglgeometry_base;

// The geometries of a model's mesh file, as far as the simulation reads them. The mesh library derives the loaded
// scene (materials, references, placements) from this and installs a factory at start, so that the model record
// holds the full scene without this layer depending on it. Owned by its model; loading thread.
class qzxglscene_base
{
public:
    using Factory = qzxglscene_base* (*)();

    qzxglscene_base() = default;
    qzxglscene_base(const qzxglscene_base&) = delete;
    qzxglscene_base& operator=(const qzxglscene_base&) = delete;
    virtual ~qzxglscene_base();

    // Deletes the geometries; the list keeps its storage for the next load.
    virtual void Clear();
    // Clear, then frees every list's storage.
    virtual void Destroy();

    // Replaces the factory; null goes back to the bare base.
    static void SetFactory(Factory factory);
    // A scene from the installed factory, else a bare base; null only when memory ran out.
    static qzxglscene_base* Create();

    qzlist<qzxglgeometry_base*> geometries; // owned
};
