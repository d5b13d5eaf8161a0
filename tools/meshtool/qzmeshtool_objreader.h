#pragma once
#include "meshtool/qzmeshtool_trimesh.h"

#include <string>
#include <vector>

// Reads the OBJ text mesh format that modellers export: "v", "vt", "vn", polygon faces "f" (v, v/vt, v//vn or
// v/vt/vn, negative indices counting back), groups "g" and objects "o" as geometries, "usemtl" as material names;
// "mtllib" and "s" are accepted and ignored. Polygons are split into fans. Faces without normals get smooth ones.
// One reader a file; one thread.
class qzmeshtool_objreader
{
public:
    // One material's triangles within a group.
    struct part
    {
        std::string material;
        qzmeshtool_trimesh mesh;
    };

    // One group (or object) with faces, in file order.
    struct group
    {
        std::string name;
        std::vector<part> parts;
    };

    // False with "line N: ..." for an unknown statement, a value that is no number, more than 4 components, a
    // face of fewer than 3 corners or an index out of range; false when no face is found at all.
    bool Read(const std::string& text, std::vector<group>& groups, std::string& error);
    bool ReadFile(const std::string& path, std::vector<group>& groups, std::string& error);
};
