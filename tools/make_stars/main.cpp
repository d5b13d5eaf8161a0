#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

// make_stars <catalogue> <output.cpp>
//
// Reads the Bright Star Catalogue (5th revised edition) in the column form Debian's xplanet package ships
// (usr/share/xplanet/stars/BSC: declination in degrees, right ascension in hours, visual magnitude, then name and
// numbers, in order of brightness) and writes the scene's built-in star table as C++ source.
namespace
{
constexpr double kPi = std::numbers::pi;
constexpr double kMaxMagnitude = 5.0;
constexpr int kCatalogueStars = 1569; // after the fixed rows; 1572 in all
constexpr double kSameStar = 0.01;    // rad: a catalogue star this close to a fixed row is that row

struct star
{
    double magnitude = 0.0;
    double right_ascension = 0.0; // rad
    double declination = 0.0;     // rad
    unsigned char colour[3] = {255, 244, 232};
    double right_ascension_rate = 0.0;
    double declination_rate = 0.0;
};

// The rows every table starts with, unchanged.
const star kFixedRows[] = {
    {4.5, 0.268402, 1.50081, {255, 235, 209}, 0.000006, 0.0},
    {2.1, 0.474787, 1.553846, {255, 255, 249}, 0.000013, 0.0},
    {4.6, 2.487631, 1.423318, {255, 210, 161}, -0.000001, 0.0},
};

// Colour by the first letter of a spectral class, blue-white O to orange M.
struct spectral_colour
{
    char letter;
    unsigned char rgb[3];
};

const spectral_colour kSpectralColours[] = {
    {'O', {155, 176, 255}}, {'B', {170, 191, 255}}, {'A', {202, 215, 255}}, {'F', {248, 247, 255}},
    {'G', {255, 244, 234}}, {'K', {255, 210, 161}}, {'M', {255, 204, 111}},
};

double AngleBetween(const star& a, const star& b)
{
    const double ax = std::cos(a.declination) * std::cos(a.right_ascension);
    const double ay = std::cos(a.declination) * std::sin(a.right_ascension);
    const double az = std::sin(a.declination);
    const double bx = std::cos(b.declination) * std::cos(b.right_ascension);
    const double by = std::cos(b.declination) * std::sin(b.right_ascension);
    const double bz = std::sin(b.declination);
    const double cx = ay * bz - az * by;
    const double cy = az * bx - ax * bz;
    const double cz = ax * by - ay * bx;
    return std::atan2(std::sqrt(cx * cx + cy * cy + cz * cz), ax * bx + ay * by + az * bz);
}

// One catalogue line; false for comments, blank lines and lines without the three numbers.
bool ParseLine(const char* line, star& out)
{
    double declination = 0.0;
    double hours = 0.0;
    double magnitude = 0.0;
    int used = 0;
    if (line[0] == '#' || std::sscanf(line, "%lf %lf %lf%n", &declination, &hours, &magnitude, &used) != 3)
    {
        return false;
    }
    if (!std::isfinite(declination) || !std::isfinite(hours) || !std::isfinite(magnitude) ||
        std::fabs(declination) > 90.0 || hours < 0.0 || hours >= 24.0)
    {
        return false;
    }
    out = star();
    out.magnitude = magnitude;
    out.right_ascension = hours * kPi / 12.0;
    out.declination = declination * kPi / 180.0;
    // A spectral class, when a line carries one, is the last field ("K0III" and the like).
    const char* rest = line + used;
    const char* last = std::strrchr(rest, ' ');
    const char* field = last != nullptr ? last + 1 : rest;
    for (const spectral_colour& entry : kSpectralColours)
    {
        if (field[0] == entry.letter)
        {
            std::memcpy(out.colour, entry.rgb, 3);
            break;
        }
    }
    return true;
}

void WriteRow(std::FILE* file, const star& s)
{
    std::fprintf(file, "    {%.2f, %.6f, %.6f, %d, %d, %d, %.6f, %.6f},\n", s.magnitude, s.right_ascension,
                 s.declination, s.colour[0], s.colour[1], s.colour[2], s.right_ascension_rate, s.declination_rate);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: make_stars <catalogue> <output.cpp>\n");
        return 2;
    }
    std::FILE* in = std::fopen(argv[1], "r");
    if (in == nullptr)
    {
        std::fprintf(stderr, "make_stars: cannot open '%s'\n", argv[1]);
        return 1;
    }
    std::vector<star> chosen;
    char line[512];
    while (static_cast<int>(chosen.size()) < kCatalogueStars && std::fgets(line, sizeof line, in) != nullptr)
    {
        star s;
        if (!ParseLine(line, s) || s.magnitude > kMaxMagnitude)
        {
            continue;
        }
        bool fixed = false;
        for (const star& row : kFixedRows)
        {
            fixed = fixed || AngleBetween(row, s) < kSameStar;
        }
        if (!fixed)
        {
            chosen.push_back(s);
        }
    }
    std::fclose(in);
    if (static_cast<int>(chosen.size()) != kCatalogueStars)
    {
        std::fprintf(stderr, "make_stars: only %zu stars up to magnitude %.1f in '%s'\n", chosen.size(), kMaxMagnitude,
                     argv[1]);
        return 1;
    }
    const std::string temporary = std::string(argv[2]) + ".tmp";
    std::FILE* out = std::fopen(temporary.c_str(), "w");
    if (out == nullptr)
    {
        std::fprintf(stderr, "make_stars: cannot write '%s'\n", temporary.c_str());
        return 1;
    }
    std::fprintf(out,
                 "// Written by tools/make_stars; do not edit. Source: the Bright Star Catalogue, 5th revised "
                 "edition\n// (Hoffleit and Warren, 1991), as Debian's xplanet package ships it "
                 "(usr/share/xplanet/stars/BSC).\n// Three fixed rows, then the %d brightest other stars up to "
                 "magnitude %.1f in catalogue order,\n// then the terminating record.\n",
                 kCatalogueStars, kMaxMagnitude);
    std::fprintf(out, "#include \"scene/sky/qzscene_startable.h\"\n\n// clang-format off\nconst qzscene_star "
                      "qzscene_startable[qzscene_kStarTableRows] = {\n");
    for (const star& row : kFixedRows)
    {
        WriteRow(out, row);
    }
    for (const star& s : chosen)
    {
        WriteRow(out, s);
    }
    std::fprintf(out, "    {9999.0, 0.0, 0.0, 0, 0, 0, 0.0, 0.0},\n};\n// clang-format on\n");
    const bool written = std::fflush(out) == 0 && std::ferror(out) == 0;
    std::fclose(out);
    if (!written || std::rename(temporary.c_str(), argv[2]) != 0)
    {
        std::fprintf(stderr, "make_stars: cannot write '%s'\n", argv[2]);
        std::remove(temporary.c_str());
        return 1;
    }
    return 0;
}
