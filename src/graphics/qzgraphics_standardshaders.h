#pragma once

class qzxglgeometry;

// How a procedural geometry of the model visuals (ropes, smoke, cloth) gets the standard shaders and the textures
// they sample. The scene, above this library, does the work; the program installs it, tests install fakes. Read on
// the thread that sets up visual nodes, installed before any is.
class qzgraphics_standardshaders
{
public:
    using assigner = void (*)(qzxglgeometry& geometry);

    static void Set(assigner assign); // null uninstalls

    static assigner Get();
    // The installed assignment on the geometry; false, with nothing done, when none is installed.
    static bool Assign(qzxglgeometry& geometry);
};
