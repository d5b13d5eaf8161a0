/*
 * Turns OBJ text into groups of triangle meshes in two passes. The first pass walks the lines,
 * collects positions, uvs and normals, and resolves face corners to indices at once, so a face can
 * only use elements declared above it. The second pass walks the stored faces, opens one mesh for
 * each distinct pair of group and material, and adds one vertex for each distinct corner in it.
 * Smoothing comes last, once the meshes have their triangles. ReadFile loads a whole file into
 * memory and hands it to Read.
 */
#include "meshtool/qzmeshtool_objreader.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <tuple>

namespace
{
// Sizes the value array in Read, so the argument count is checked against it before parsing. A
// fourth component must still be a number, but it is then dropped.
constexpr size_t kMaxComponents = 4;

bool ParseNumber(const std::string& token, double& value)
{
    const char* end = token.data() + token.size();
    const auto [at, status] = std::from_chars(token.data(), end, value);
    // The whole token must be consumed, so "1.5x" fails. from_chars also accepts "inf" and "nan",
    // which the finite check keeps out of the mesh.
    return status == std::errc() && at == end && std::isfinite(value);
}

// A 1-based or negative (counting back from the newest) OBJ index into count elements; false when outside.
bool ResolveIndex(const std::string& token, size_t count, int64_t& index)
{
    int64_t value = 0;
    const char* end = token.data() + token.size();
    const auto [at, status] = std::from_chars(token.data(), end, value);
    if (status != std::errc() || at != end || value == 0)
    {
        return false;
    }
    // With count 8, "3" gives 2, "-1" gives 7, and "-9" gives -1, which the range check rejects.
    index = value > 0 ? value - 1 : int64_t(count) + value;
    return index >= 0 && index < int64_t(count);
}

// Zero-based indices that together identify a vertex; -1 marks an absent uv or normal. After a
// successful ParseCorner the position is never -1.
struct corner
{
    int64_t position = -1;
    int64_t uv = -1;
    int64_t normal = -1;

    bool operator<(const corner& other) const
    {
        // All three indices take part, so corners that share a position but differ in uv or normal
        // stay separate vertices.
        return std::tie(position, uv, normal) < std::tie(other.position, other.uv, other.normal);
    }
};

// "v", "v/vt", "v//vn" or "v/vt/vn"; false when a field is malformed or out of range.
bool ParseCorner(const std::string& token, size_t positions, size_t uvs, size_t normals, corner& c)
{
    std::string fields[3];
    size_t field = 0;
    for (char ch : token)
    {
        if (ch == '/')
        {
            // A third slash is refused here, before anything could be written past the last field.
            if (++field == 3)
            {
                return false;
            }
            continue;
        }
        fields[field].push_back(ch);
    }
    // An empty position fails in ResolveIndex, while an empty uv or normal keeps its -1. "7//3"
    // splits into "7", "" and "3".
    return ResolveIndex(fields[0], positions, c.position) &&
           (fields[1].empty() || ResolveIndex(fields[1], uvs, c.uv)) &&
           (fields[2].empty() || ResolveIndex(fields[2], normals, c.normal));
}

struct face
{
    // The names are copied because later "g" and "usemtl" statements change the current ones.
    std::string group;
    std::string material;
    std::vector<corner> corners;
};
} // namespace

// groups is filled only after all lines have parsed, so it is empty after a failure. error is
// written only on failure.
bool qzmeshtool_objreader::Read(const std::string& text, std::vector<group>& groups, std::string& error)
{
    groups.clear();
    std::vector<qzvector3d> positions;
    std::vector<qzvector2d> uvs;
    std::vector<qzvector3d> normals;
    std::vector<face> faces;
    std::string groupName = "default";
    std::string material = "default";

    std::istringstream lines(text);
    std::string line;
    for (size_t number = 1; std::getline(lines, line); ++number)
    {
        const std::string where = "line " + std::to_string(number) + ": ";
        const size_t hash = line.find('#');
        if (hash != std::string::npos)
        {
            line.resize(hash);
        }
        // Splitting at whitespace also drops the carriage return that getline leaves on lines
        // ending in CRLF.
        std::istringstream words(line);
        std::string statement;
        if (!(words >> statement))
        {
            continue;
        }
        std::vector<std::string> args;
        for (std::string word; words >> word;)
        {
            args.push_back(word);
        }
        if (statement == "v" || statement == "vn" || statement == "vt")
        {
            if (args.size() > kMaxComponents)
            {
                error = where + "'" + statement + "' has more than 4 components";
                return false;
            }
            if (args.size() < (statement == "vt" ? 1u : 3u))
            {
                error = where + "'" + statement + "' has too few components";
                return false;
            }
            // Zeros stand for omitted components: "vt 0.5" becomes (0.5, 0).
            double value[kMaxComponents] = {};
            for (size_t i = 0; i < args.size(); ++i)
            {
                if (!ParseNumber(args[i], value[i]))
                {
                    error = where + "'" + args[i] + "' is not a number";
                    return false;
                }
            }
            if (statement == "v")
            {
                positions.push_back({value[0], value[1], value[2]});
            }
            else if (statement == "vn")
            {
                normals.push_back({value[0], value[1], value[2]});
            }
            else
            {
                uvs.push_back({value[0], value[1]});
            }
        }
        else if (statement == "f")
        {
            if (args.size() < 3)
            {
                error = where + "a face needs at least 3 corners";
                return false;
            }
            face f{groupName, material, {}};
            for (const std::string& arg : args)
            {
                corner c;
                // The current sizes must be used, because a negative index counts back from this
                // line and not from the end of the text.
                if (!ParseCorner(arg, positions.size(), uvs.size(), normals.size(), c))
                {
                    error = where + "face corner '" + arg + "' is malformed or out of range";
                    return false;
                }
                f.corners.push_back(c);
            }
            faces.push_back(std::move(f));
        }
        else if (statement == "g" || statement == "o")
        {
            // Only the first word names the group: "g left arm" gives "left".
            groupName = args.empty() ? "default" : args[0];
        }
        else if (statement == "usemtl")
        {
            material = args.empty() ? "default" : args[0];
        }
        else if (statement != "mtllib" && statement != "s")
        {
            error = where + "unknown statement '" + statement + "'";
            return false;
        }
    }
    if (faces.empty())
    {
        error = "no faces";
        return false;
    }

    // Groups and their parts in order of first use; one vertex per distinct corner of a part.
    struct part_state
    {
        // Indices rather than pointers, since groups and parts are vectors that may move their
        // elements as they grow.
        size_t group = 0;
        size_t part = 0;
        std::map<corner, uint32_t> vertices;
        bool missingNormals = false;
    };

    // A group and material pair that returns later in the text continues its earlier mesh. The
    // map's sorted order does not reach the output, whose order comes from the vectors.
    std::map<std::pair<std::string, std::string>, part_state> states;
    for (const face& f : faces)
    {
        auto [at, added] = states.try_emplace({f.group, f.material});
        part_state& state = at->second;
        if (added)
        {
            size_t g = 0;
            while (g < groups.size() && groups[g].name != f.group)
            {
                ++g;
            }
            if (g == groups.size())
            {
                groups.push_back({f.group, {}});
            }
            state.group = g;
            state.part = groups[g].parts.size();
            groups[g].parts.push_back({f.material, {}});
        }
        // Taken after the insertions above; nothing in the rest of this iteration grows groups or
        // parts, so the reference holds.
        qzmeshtool_trimesh& mesh = groups[state.group].parts[state.part].mesh;
        std::vector<uint32_t> indices;
        for (const corner& c : f.corners)
        {
            const auto [vertex, isNew] = state.vertices.try_emplace(c, 0);
            if (isNew)
            {
                // Replaces the 0 inserted as a placeholder with the real vertex index. A missing
                // normal is filled with +z until the smoothing below.
                vertex->second = mesh.AddVertex(positions[size_t(c.position)],
                                                c.normal >= 0 ? normals[size_t(c.normal)] : qzvector3d{0, 0, 1},
                                                c.uv >= 0 ? uvs[size_t(c.uv)] : qzvector2d{});
            }
            state.missingNormals = state.missingNormals || c.normal < 0;
            indices.push_back(vertex->second);
        }
        // Five corners give (0,1,2), (0,2,3) and (0,3,4): n corners make n - 2 triangles with the
        // winding of the face.
        for (size_t k = 1; k + 1 < indices.size(); ++k)
        {
            mesh.AddTriangle(indices[0], indices[k], indices[k + 1]);
        }
    }
    for (const auto& [key, state] : states)
    {
        // One corner without a normal is enough to have MakeSmooth called on the part's whole
        // mesh.
        if (state.missingNormals)
        {
            groups[state.group].parts[state.part].mesh.MakeSmooth();
        }
    }
    return true;
}

bool qzmeshtool_objreader::ReadFile(const std::string& path, std::vector<group>& groups, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        error = "'" + path + "' could not be read";
        return false;
    }
    std::stringstream text;
    // An empty file leaves an empty string here, which Read reports as having no faces.
    text << in.rdbuf();
    if (!Read(text.str(), groups, error))
    {
        error = "'" + path + "' " + error;
        return false;
    }
    return true;
}
