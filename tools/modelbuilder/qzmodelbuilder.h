#pragma once
#include "core/strings/qzstring.h"
#include "core/types/qztyped_pointer.h"

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

class airfoil_library;
class qzmeshtool_primitive;
class qzmeshtool_recipe;
class qzmodel;

// Builds a sample model in memory the way the definition reader does: each component created by type name, then
// each property set from its text; then links and initialises it and writes its definition, information and mesh
// through the model's own writers and the mesh tool's. Messages name the generator. One thread.
class qzmodelbuilder
{
public:
    // A region of a square skin atlas in texels from the picture's top-left corner, as the texture tool places its
    // shapes; x0 > x1 or y0 > y1 mirror it.
    struct atlas_rect
    {
        double x0, y0, x1, y1;

        // The middle of the index-th 16-texel swatch of one colour in the row at y: a part of one colour samples it
        // well inside its edges, at any mip level the part's size on the screen picks.
        static constexpr atlas_rect Swatch(int index, double y)
        {
            return {16.0 * index + 4.0, y + 4.0, 16.0 * index + 12.0, y + 12.0};
        }
    };

    qzmodelbuilder(qzmodel& model, const char* tool);

    // Starts a component of the type and sets its Name; false (and the build failed) when no such type exists.
    bool Begin(const char* typeName, const char* name);
    // Sets a property of the current component from text; an unknown key fails the build.
    void Set(const char* property, const std::string& value);
    void Set(const char* property, double value);
    void End();

    // Copies the named airfoil of the library into the model as a component of that name: every property the
    // airfoil declares itself, as text.
    void CopyAirfoil(const airfoil_library& library, const char* name);

    // Links every component property, initialises every component with the model's air data and captures the
    // initial states.
    void Finish();

    // A visual node drawing the blank-separated geometries rigidly with the body of that name (its ".R" and ".Q"
    // messages); false (and the build failed) when the node type or a property is unknown.
    bool AddRigidNode(const char* name, const char* geometries, const char* body);
    // A visual node of the type with its properties set from text, in order (Name among them); false (and the build
    // failed) when the type or a property is unknown.
    bool AddNode(const char* typeName, std::initializer_list<std::pair<const char*, std::string>> properties);

    // A sound object of the type with its properties set from text, in order (Name among them); false (and the
    // build failed) when the type or a property is unknown.
    bool AddSound(const char* typeName, std::initializer_list<std::pair<const char*, std::string>> properties);

    // A collision hull of the body made of the geometry's points, which it bakes into model coordinates: K and D per
    // touching vertex; with crashOnContact every touch of the scenery crashes the model.
    void AddHull(const char* name, const char* body, const char* geometry, double k, double d, bool crashOnContact);

    // The geometry of that name is written with its placement baked into its points and an identity placement, for
    // components that read the collision points as model coordinates (a swimmer's hull).
    void BakePlacement(const char* geometry) { m_Baked.emplace_back(geometry); }

    // Writes base.qzd, base.qzc and base.qzb (the recipe's mesh); false with the reason.
    bool Save(const std::string& base, const qzmeshtool_recipe& recipe, std::string& error);

    // Writes through a temporary file beside the target; false with the reason.
    static bool WriteTextFile(const std::string& path, const std::string& text, std::string& error);
    // A side × side bitmap of one colour (rgb, 8 bits each) written through a temporary file beside the target;
    // false with the reason.
    static bool WriteColourSwatch(const std::string& path, const unsigned char (&rgb)[3], int side, std::string& error);

    bool Failed() const { return m_Failed; }

    // Numbers as the generators write them: "%.9g", blank-separated.
    static std::string Number(double value);
    static std::string Vector(double x, double y, double z);
    static std::string List(std::initializer_list<double> values);
    static qzstring Text(const std::string& text);

    // Mesh recipe parts the sample generators share: the diffuse texture of a primitive (the first primitive
    // naming a material carries it), and a box of the size centred at (x, y, z).
    static void Skin(qzmeshtool_primitive& p, const char* texture);
    static qzmeshtool_primitive& Box(qzmeshtool_recipe& recipe, const char* name, const char* material, double x,
                                     double y, double z, double sx, double sy, double sz);
    // The primitive's texture coordinates onto a region of an atlas of that side, or a box's faces each onto its own
    // in the mesh tool's face order (+x, −x, +y, −y, +z, −z), each face's u to the right and v up. Half a texel is
    // left inside each edge, so that filtering stays off the neighbouring region.
    static void Region(qzmeshtool_primitive& p, double atlasSide, const atlas_rect& rect);
    static void FaceRegions(qzmeshtool_primitive& p, double atlasSide, const atlas_rect (&faces)[6]);

private:
    qzmodel& m_Model;
    const char* m_Tool;
    qztyped_pointer m_Current;
    bool m_Failed = false;
    std::vector<std::string> m_Baked; // geometry names
};
