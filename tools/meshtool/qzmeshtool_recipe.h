#pragma once
#include "core/memory/qzlist.h"
#include "core/types/qztype.h"
#include "meshtool/qzmeshtool_primitive.h"
#include "xgl/geometry/qzxglgeometry_reference.h"
#include "xgl/geometry/qzxglgeometry_virtual.h"

#include <string>

class qzxglscene;

// A mesh recipe file (root record "qzmeshtool_recipe"): the geometries of one mesh file, built from primitives or
// OBJ files, and its references and virtual geometries. One thread.
class qzmeshtool_recipe
{
public:
    QZ_DECLARE_TYPE(qzmeshtool_recipe, void, "qzmeshtool_recipe");

    // Reads the recipe; false, with the reason, when the file cannot be read, holds a key no record knows (the
    // reader's warning names it) or holds no geometry. OBJ files are then found beside the recipe.
    bool Load(const std::string& path, std::string& error);
    // Appends the recipe's scene: geometries numbered from 0 in order (each OBJ group one geometry), materials
    // shared by name, collision meshes built from the patches where asked, references found by ref_name.
    bool Build(qzxglscene& scene, std::string& error) const;

    // The folder that an "obj" primitive's file is relative to.
    void SetFolder(const std::string& folder) { m_Folder = folder; }

    qzlist<qzmeshtool_primitive> geometries;                 // "geometries"
    qzlist<qzxglgeometry_reference> reference_geometry_list; // "reference_geometry_list"
    qzlist<qzxglgeometry_virtual> virtual_geometry_list;     // "virtual_geometry_list"

private:
    std::string m_Folder;
};
