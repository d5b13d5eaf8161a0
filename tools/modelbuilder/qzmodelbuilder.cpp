/*
 * Fills a qzmodel from type names and property texts, and writes it out together with a mesh built
 * from a recipe. Components are made by Begin, Set and End, while AddNode and AddSound each do the
 * whole sequence in one call. Finish then links and initialises the components, so it comes after
 * the last of them, and Save writes the three files. An unknown type, property or airfoil prints a
 * message and sets m_Failed, which stays set while the build goes on, so one run can report
 * several mistakes. Save does not consult that flag; the caller asks Failed().
 */
#include "modelbuilder/qzmodelbuilder.h"

#include "core/strings/qzstring_path.h"
#include "core/strings/qzstring_u8.h"
#include "core/types/qzmemberbase.h"
#include "core/types/qztype.h"
#include "file/qzimage.h"
#include "meshtool/qzmeshtool_primitive.h"
#include "meshtool/qzmeshtool_recipe.h"
#include "meshtool/qzmeshtool_writescene.h"
#include "physics/aero/airfoil.h"
#include "physics/aero/airfoil_library.h"
#include "physics/model/qzmodel.h"
#include "physics/model/qzmodel_link.h"
#include "physics/model/qzuniverse.h"
#include "physics/visual/qzgraphics.h"
#include "physics/visual/qzxglgeometry_base.h"
#include "xgl/geometry/qzxglscene.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <utility>

// Keeps a reference to the model and the bare pointer to the tool's name, so both must outlive the
// builder.
qzmodelbuilder::qzmodelbuilder(qzmodel& model, const char* tool)
    : m_Model(model)
    , m_Tool(tool)
{
}

// Nine significant digits, trailing zeros dropped: 0.25 gives "0.25" and 1/3 gives "0.333333333".
// The longest result, with sign, point and exponent, is far shorter than the buffer.
std::string qzmodelbuilder::Number(double value)
{
    char text[64];
    std::snprintf(text, sizeof(text), "%.9g", value);
    return text;
}

std::string qzmodelbuilder::Vector(double x, double y, double z)
{
    std::string text = Number(x);
    text.append(" ").append(Number(y)).append(" ").append(Number(z));
    return text;
}

std::string qzmodelbuilder::List(std::initializer_list<double> values)
{
    std::string text;
    for (double value : values)
    {
        // Number never returns an empty text, so an empty text here means the first value.
        if (!text.empty())
        {
            text += ' ';
        }
        text += Number(value);
    }
    return text;
}

qzstring qzmodelbuilder::Text(const std::string& text)
{
    return qzstring::ConstructFromChars(text.size(), text.c_str());
}

void qzmodelbuilder::Skin(qzmeshtool_primitive& p, const char* texture)
{
    qz_qztexture_index_pair& diffuse = *p.texture_list.EmplaceBack();
    diffuse.SetChannel("diffuse");
    diffuse.SetName(Text(texture));
}

namespace
{
// Fills uv as u0, v0, u1, v1. The half texel takes its sign from the direction of the region, so
// it points inwards for mirrored regions too. On a side of 256, x from 0 to 64 gives u from
// 0.5/256 to 63.5/256, and x from 64 to 0 gives the same two values swapped.
void ToUvRect(double side, const qzmodelbuilder::atlas_rect& r, double uv[4])
{
    const double inX = r.x1 >= r.x0 ? 0.5 : -0.5;
    const double inY = r.y1 >= r.y0 ? 0.5 : -0.5;
    uv[0] = (r.x0 + inX) / side;
    uv[2] = (r.x1 - inX) / side;
    // Picture rows count down from the top, v up from the bottom: the region's lower edge y1 is its v0.
    uv[1] = 1.0 - (r.y1 - inY) / side;
    uv[3] = 1.0 - (r.y0 + inY) / side;
}
} // namespace

void qzmodelbuilder::Region(qzmeshtool_primitive& p, double atlasSide, const atlas_rect& rect)
{
    ToUvRect(atlasSide, rect, p.uv_rect);
}

void qzmodelbuilder::FaceRegions(qzmeshtool_primitive& p, double atlasSide, const atlas_rect (&faces)[6])
{
    // Starts from an empty list, so a second call replaces the regions; the result is 24 values,
    // four for each face in turn.
    p.uv_faces.Clear();
    for (const atlas_rect& face : faces)
    {
        double uv[4];
        ToUvRect(atlasSide, face, uv);
        for (const double value : uv)
        {
            p.uv_faces.PushBack(value);
        }
    }
}

qzmeshtool_primitive& qzmodelbuilder::Box(qzmeshtool_recipe& recipe, const char* name, const char* material, double x,
                                          double y, double z, double sx, double sy, double sz)
{
    qzmeshtool_primitive& p = *recipe.geometries.EmplaceBack();
    p.name = qzstring_u8::ConstructFromChars(64, name);
    p.kind = "box";
    p.material = qzstring_u8::ConstructFromChars(64, material);
    p.size = {sx, sy, sz};
    // Elements 12 to 14 hold the translation; the rest of the matrix stays as the primitive was
    // constructed.
    p.matrix.m[12] = x;
    p.matrix.m[13] = y;
    p.matrix.m[14] = z;
    return p;
}

// The new component is made current and appended to the model before its name is set. On an
// unknown type m_Current holds a null object, which turns the Set calls that follow into no-ops,
// so the one mistake is reported once and callers may ignore the result.
bool qzmodelbuilder::Begin(const char* typeName, const char* name)
{
    m_Current = m_Model.GetComponentRoot()->CreateByName(typeName, std::strlen(typeName));
    if (m_Current.object == nullptr)
    {
        std::fprintf(stderr, "%s: no component type '%s'\n", m_Tool, typeName);
        m_Failed = true;
        return false;
    }
    m_Model.SetCurrentComponent(m_Current);
    m_Model.AppendComponent(m_Current);
    Set("Name", name);
    return true;
}

void qzmodelbuilder::Set(const char* property, const std::string& value)
{
    if (m_Current.object == nullptr)
    {
        return;
    }
    const qzstring name = Text(property);
    // The key is looked up first so that a misspelt one is reported and fails the build; the
    // component stays in the model without it.
    if (m_Current.type->FindProperty(qzstring_u8::ConstructFromChars(1024, property)) == nullptr)
    {
        std::fprintf(stderr, "%s: no property '%s'\n", m_Tool, property);
        m_Failed = true;
        return;
    }
    m_Model.SetComponentProperty(m_Current.object, *m_Current.type, name, Text(value));
}

void qzmodelbuilder::Set(const char* property, double value)
{
    Set(property, Number(value));
}

// Clears the model's current component only; m_Current keeps its value until the next Begin
// replaces it.
void qzmodelbuilder::End()
{
    m_Model.SetCurrentComponent(qztyped_pointer{});
}

void qzmodelbuilder::CopyAirfoil(const airfoil_library& library, const char* name)
{
    const airfoil* source = nullptr;
    // The search runs through the whole library, so among airfoils of equal name the last one is
    // copied.
    for (uint64_t i = 0; i < library.GetCount(); ++i)
    {
        if (library.Get(i)->GetName() == Text(name))
        {
            source = library.Get(i);
        }
    }
    if (source == nullptr)
    {
        std::fprintf(stderr, "%s: no airfoil '%s' in the library\n", m_Tool, name);
        m_Failed = true;
        return;
    }
    if (!Begin("airfoil", name))
    {
        return;
    }
    // Each member is read from the library's airfoil as text and set on the new component under
    // the same name, so a member added to the airfoil type is copied with no change here.
    for (const qzmemberbase* member : qztype::Get<airfoil>().GetMembers())
    {
        qzstring value;
        member->ToText(value, source);
        m_Model.SetComponentProperty(m_Current.object, *m_Current.type,
                                     qzstring::ConstructConcat(member->GetName(), qzstring()), value);
    }
    End();
}

// The three passes depend on their order. Every link is resolved before the first component
// initialises, since one component may refer to another that was added later, and the initial
// states are captured only when all components have initialised.
void qzmodelbuilder::Finish()
{
    for (const qzmodel_link& link : m_Model.GetComponentLinks())
    {
        m_Model.LinkComponentProperty(link);
    }
    for (qzuniverse* component : m_Model.GetComponents())
    {
        component->SetAirData(m_Model.GetAirData());
        component->Initialise();
    }
    m_Model.CaptureInitialStates();
}

// The baking is only noted here and takes effect in Save, so the geometry may still be missing
// from the recipe when the hull is added.
void qzmodelbuilder::AddHull(const char* name, const char* body, const char* geometry, double k, double d,
                             bool crashOnContact)
{
    Begin("collisionhull", name);
    Set("Body", body);
    Set("Geometry", geometry);
    Set("K", k);
    Set("D", d);
    Set("CrashOnContact", crashOnContact ? "true" : "false");
    End();
    BakePlacement(geometry);
}

bool qzmodelbuilder::AddRigidNode(const char* name, const char* geometries, const char* body)
{
    // The body is reached through its message names: "Fuselage" gives "Fuselage.R" for the
    // position and "Fuselage.Q" for the orientation.
    return AddNode("rigidbodygraphics", {{"Name", name},
                                         {"GeometryList", geometries},
                                         {"PositionID", std::string(body) + ".R"},
                                         {"OrientationID", std::string(body) + ".Q"}});
}

// Stops at the first unknown property. The node has been appended by then and stays in the model
// with the properties set so far, so a false result means the build is to be given up, not that
// nothing was added.
bool qzmodelbuilder::AddNode(const char* typeName,
                             std::initializer_list<std::pair<const char*, std::string>> properties)
{
    const qztyped_pointer created = m_Model.GetGraphicsRoot()->CreateByName(typeName, std::strlen(typeName));
    if (created.object == nullptr)
    {
        std::fprintf(stderr, "%s: no visual node type '%s'\n", m_Tool, typeName);
        m_Failed = true;
        return false;
    }
    m_Model.SetCurrentGraphics(created);
    m_Model.AppendGraphics(created);
    for (const auto& [property, value] : properties)
    {
        if (created.type->FindProperty(qzstring_u8::ConstructFromChars(1024, property)) == nullptr)
        {
            std::fprintf(stderr, "%s: no visual node property '%s'\n", m_Tool, property);
            m_Failed = true;
            m_Model.SetCurrentGraphics(qztyped_pointer{});
            return false;
        }
        m_Model.SetGraphicsProperty(created.object, *created.type, Text(property), Text(value));
    }
    m_Model.SetCurrentGraphics(qztyped_pointer{});
    return true;
}

// Unlike AddNode it goes on past an unknown property, so all of a sound's misspelt keys are
// reported in one call.
bool qzmodelbuilder::AddSound(const char* typeName,
                              std::initializer_list<std::pair<const char*, std::string>> properties)
{
    const qztyped_pointer created = m_Model.GetSoundRoot()->CreateByName(typeName, std::strlen(typeName));
    if (created.object == nullptr)
    {
        std::fprintf(stderr, "%s: no sound type '%s'\n", m_Tool, typeName);
        m_Failed = true;
        return false;
    }
    m_Model.SetCurrentSound(created);
    m_Model.AppendSound(created);
    bool known = true;
    for (const auto& [property, value] : properties)
    {
        if (created.type->FindProperty(qzstring_u8::ConstructFromChars(1024, property)) == nullptr)
        {
            std::fprintf(stderr, "%s: no sound property '%s'\n", m_Tool, property);
            known = false;
            continue;
        }
        // This call names no object, so the sound has to be the model's current one, as set above,
        // until the last property is in.
        m_Model.SetSoundProperty(Text(property), Text(value));
    }
    m_Model.SetCurrentSound(qztyped_pointer{});
    // Arrays and inputs wait for the links, as the loader resolves them once the definition is read.
    for (const qzmodel_link& link : m_Model.GetSoundLinks())
    {
        m_Model.LinkSoundProperty(link);
    }
    m_Failed = m_Failed || !known;
    return known;
}

bool qzmodelbuilder::Save(const std::string& base, const qzmeshtool_recipe& recipe, std::string& error)
{
    qzxglscene scene;
    if (!recipe.Build(scene, error))
    {
        return false;
    }
    for (qzxglgeometry_base* geometry : scene.geometries)
    {
        const std::string name(geometry->GetName().GetData(), geometry->GetName().GetLength());
        // Only the scene built here is changed, not the recipe. A noted name that matches no
        // geometry has no effect, and a name noted twice is still baked once.
        if (std::find(m_Baked.begin(), m_Baked.end(), name) != m_Baked.end())
        {
            // The points are moved by the matrix before it is reset. In the other order the
            // placement would be lost, and without the reset it would be applied a second time to
            // points already moved.
            geometry->Transform(geometry->matrix);
            geometry->matrix = qzmatrix4d();
        }
    }
    // A base of "out/glider" gives out/glider.qzd, out/glider.qzc and out/glider.qzb, in that
    // order. A failure returns at once, and the files written before it stay.
    const std::string definition = base + ".qzd";
    const std::string information = base + ".qzc";
    if (!m_Model.SaveDefinition(qzstring_path::ConstructFromChars(definition.size(), definition.c_str())))
    {
        error = "cannot write '" + definition + "'";
        return false;
    }
    if (!m_Model.SaveInformation(qzstring_path::ConstructFromChars(information.size(), information.c_str())))
    {
        error = "cannot write '" + information + "'";
        return false;
    }
    return qzmeshtool_WriteScene(scene, base + ".qzb", true, error);
}

bool qzmodelbuilder::WriteTextFile(const std::string& path, const std::string& text, std::string& error)
{
    // The temporary lies in the target's own folder, so the rename stays within one file system.
    // The inner block ends before the rename so that the stream is closed by then.
    const std::string temporary = path + ".tmp";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file << text;
        if (!file.good())
        {
            error = "cannot write '" + temporary + "'";
            return false;
        }
    }
    std::error_code failure;
    std::filesystem::rename(temporary, path, failure);
    if (failure)
    {
        error = "cannot write '" + path + "': " + failure.message();
        return false;
    }
    return true;
}

bool qzmodelbuilder::WriteColourSwatch(const std::string& path, const unsigned char (&rgb)[3], int side,
                                       std::string& error)
{
    qzimage image;
    image.width = side;
    image.height = side;
    image.components = 3;
    image.bits_per_component = 8;
    // Three bytes per pixel with no padding between rows: a side of 4 gives 48 bytes. The colour
    // is the same everywhere, so the order of the rows does not matter.
    for (int i = 0; i < side * side; ++i)
    {
        for (const unsigned char c : rgb)
        {
            image.data.PushBack(c);
        }
    }
    // Written beside the target and renamed, so a failed run leaves the previous file whole.
    const std::string temporary = path + ".tmp.bmp";
    if (qzimage::SaveBmp(image, Text(temporary)) != 1)
    {
        error = "cannot write '" + temporary + "'";
        return false;
    }
    std::error_code failure;
    std::filesystem::rename(temporary, path, failure);
    if (failure)
    {
        error = "cannot rename '" + temporary + "': " + failure.message();
        return false;
    }
    return true;
}
