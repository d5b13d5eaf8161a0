#pragma once
#include "core/qzstring_u8.h"

// One named mesh of a model's geometry scene, as far as the model record needs it: references in a definition
// name geometries by this name. Owned by the geometry scene; loading thread.
// TODO: patches and the bounding box join once the geometry loader exists; until then scenes are filled only by
// tests, and nothing reads more than the name.
class qzxglgeometry
{
public:
    const qzstring_u8& GetName() const { return m_Name; }

    void SetName(const qzstring_u8& name) { m_Name = name; }

private:
    qzstring_u8 m_Name; // 8-bit, as the geometry file stores it
};
