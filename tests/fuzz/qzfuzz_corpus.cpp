// Writes the seed corpora of the fuzz targets with the system's own writers and the test writers:
//     qzfuzz_corpus OUT SOURCE
// OUT receives one folder per target (tests/fuzz/corpus in the tree); SOURCE is the project folder, whose
// sample files some seeds copy. Run it again when a format changes, and commit what it writes.
#include "core/memory/qzlist.h"
#include "core/numerics/qzquaterniond.h"
#include "core/numerics/qzvector3d.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_path.h"
#include "core/sys/qzsysdebug.h"
#include "core/threads/qzmodule.h"
#include "core/types/qztype.h"
#include "file/qz2file.h"
#include "file/qz2file_fixture.h"
#include "file/qzcompress.h"
#include "file/qzimage.h"
#include "meshtool/qzmeshtool_recipe.h"
#include "net/qzsysnet.h"
#include "net/qzsysnet_message.h"
#include "net/qzsysnet_playerinfo.h"
#include "net/qzsysnet_serverinfo.h"
#include "net/qzsysnet_vcprotocol.h"
#include "physics/model/modelinformation.h"
#include "physics/model/qzmessagepump.h"
#include "support/qztest_chunkwriter.h"
#include "support/qztest_netsocket.h"
#include "textool/qztextool_recipe.h"
#include "textool/qztextool_recipeimage.h"
#include "textool/qztextool_shape.h"
#include "world/qzwindfield.h"
#include "world/qzwindfield_mapcache.h"
#include "xgl/textures/qzrenderer_font.h"
#include "xgl/textures/qztexturevalue.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace
{
using W = qztest_chunkwriter;
namespace fs = std::filesystem;

// Root of all seeds. It is set once in main before the first writer runs, and Seed puts each
// target's folder under it.
fs::path g_Out;
// Project folder that Copy and Languages put in front of their sample paths. Like the output root
// it must be set before any of them is called.
fs::path g_Source;
// Counts the paths handed out by Seed, so it rises even when the write that follows fails.
int g_Written = 0;

// Gives the path for one seed and makes its folder, but not the file, which the caller writes.
// Call it once for each file, because each call counts as one seed: Seed("bmp", "rgb24.bmp")
// returns OUT/bmp/rgb24.bmp and adds one to the total.
std::string Seed(const std::string& target, const std::string& name)
{
    fs::create_directories(g_Out / target);
    ++g_Written;
    return (g_Out / target / name).string();
}

// Opens in binary mode, so no line ending is converted, and truncates, so a seed that has become
// shorter leaves no tail of its older self when the tool runs again.
void Write(const std::string& target, const std::string& name, const std::vector<uint8_t>& bytes)
{
    std::ofstream file(Seed(target, name), std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Takes the text with its own length, so zero bytes inside it are written too. A plain literal is
// turned into a string only up to its first zero; text that holds zeros must therefore be passed
// as a std::string built with a count, as "off.txt" and the USB reports are.
void Write(const std::string& target, const std::string& name, const std::string& text)
{
    Write(target, name, std::vector<uint8_t>(text.begin(), text.end()));
}

// Reads the sample relative to the project folder and writes it unchanged through Write. A sample
// that can't be opened reads as no bytes and gives an empty seed that is still counted, so check
// the sizes after moving a sample file.
void Copy(const std::string& target, const std::string& name, const std::string& sample)
{
    std::ifstream file(g_Source / sample, std::ios::binary);
    Write(target, name, std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()));
}

qzstring_path Path(const std::string& path)
{
    return qzstring_path::ConstructFromChars(path.size(), path.c_str());
}

std::vector<uint8_t> Bytes(const qzlist<uint8_t>& list)
{
    return std::vector<uint8_t>(list.begin(), list.end());
}

// Bridges the standard vectors used here to the list type that the compressor and the
// property-file writer take. The list is sized first, because the copy goes straight into its
// storage.
qzlist<uint8_t> List(const std::vector<uint8_t>& bytes)
{
    qzlist<uint8_t> list;
    list.Resize(bytes.size());
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!bytes.empty())
    {
        std::memcpy(list.data, bytes.data(), bytes.size());
    }
    return list;
}

// Takes a full path, not one relative to the project folder as Copy does, and returns the bytes
// for further packing instead of writing them out.
std::vector<uint8_t> ReadBack(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// A property-file object in the text form, as a binary image and packed in the compressed form.
template <typename T> void PropertyForms(const std::string& target, const std::string& stem, T& object)
{
    // Pairs the type's member description with the object's address, so one template serves each
    // described class. T must therefore be known to qztype, and the object must live until the
    // last of the three forms is saved.
    const qztyped_pointer typed{&qztype::Get<T>(), &object};
    qz2file().SaveFile(Path(Seed(target, stem + ".txt")), typed);
    qzlist<uint8_t> binary;
    // The binary image is built once and used twice: written as it is for ".bin" and packed for
    // ".packed". Both seeds so hold the same object, and this step has to come before them. One
    // call makes three seeds.
    qz2file::WriteBinary(binary, typed);
    Write(target, stem + ".bin", Bytes(binary));
    qz2file::SaveCompressed(Path(Seed(target, stem + ".packed")), binary);
}

// Two ends of the range: an object as its constructor leaves it and one with its members filled by
// the fixture. With three forms of each, this makes six seeds.
void PropertyFiles()
{
    qztest_everything empty;
    qztest_everything full;
    qztest_FillEverything(full);
    PropertyForms("propertyfile", "empty", empty);
    PropertyForms("propertyfile", "everything", full);
}

// Only two flags are set; the other members keep their constructor's values, so the files show how
// defaults are written next to changed values.
void ModelInformation()
{
    modelinformation record;
    record.m_Glider = true;
    record.m_Flaps = true;
    PropertyForms("modelinformation", "glider", record);
}

// Nests the properties in a component whose type stands in the first and third field, with its
// name as the first property. The properties must be whole lines, as Key returns them, since the
// closing bracket follows directly. An empty string is fine: the "Shaft" component has only its
// Name line.
std::string Component(const std::string& type, const std::string& name, const std::string& properties)
{
    return "<[" + type + "][][" + type + "]\n<[string8][Name][" + name + "]>\n" + properties + ">\n";
}

// One property line: Key("float64", "Mass", "1.5") gives <[float64][Mass][1.5]> and a line end.
// The value is put in as it stands, without escaping, so it should hold no square brackets.
std::string Key(const std::string& tag, const std::string& key, const std::string& value)
{
    return "<[" + tag + "][" + key + "][" + value + "]>\n";
}

// A rigid body with a fixed mass and inertia; only its name and its position, three numbers in one
// string, differ between seeds. The name is what other components use to refer to it.
std::string Body(const std::string& name, const std::string& r0)
{
    return Component("rigidbody", name,
                     Key("float64", "Mass", "1.5") + Key("qzvector3d", "R0", r0) +
                         Key("qzvector3d", "InertiaLength", "0.3 0.2 0.1"));
}

// Puts the components into a "dynamics" section inside the file chunk. The two closing brackets at
// the end belong to the section and the file, so each component passed in must have closed its
// own.
std::string Definition(const std::string& components)
{
    return "<[file][][]\n<[section][dynamics][]\n" + components + ">\n>\n";
}

// Two sample files and five built definitions, each about one group of components. Components
// refer to one another by name, either alone ("Hull") or with a member after a dot
// ("Shaft.AddTorque"), so renaming one means changing each string that mentions it.
void Definitions()
{
    Copy("definition", "links.qzd", "tests/physics/data/qzmodel_links.qzd");
    Copy("definition", "sample.qzd", "tests/file/data/qzpropertyparser_sample.qzd");
    // Two joints from one hull: the strut links bodies 0.5 apart in y, and the hinge's position
    // 0.25 0 1 lies halfway between Hull at 0 0 1 and Arm at 0.5 0 1. Moving a body means moving
    // the hinge as well to keep that.
    Write(
        "definition", "joints.qzd",
        Definition(
            Body("Hull", "0 0 1") + Body("Float", "0 0.5 1") + Body("Arm", "0.5 0 1") +
            Component("jointlinear", "Strut",
                      Key("string8", "Body0", "Hull") + Key("string8", "Body1", "Float") + Key("int32", "Rigid", "1")) +
            Component("jointmulti", "Hinge",
                      Key("string8", "Body0", "Hull") + Key("string8", "Body1", "Arm") + Key("int32", "Type", "2") +
                          Key("qzvector3d", "Position", "0.25 0 1") + Key("qzvector3d", "Axis", "0 1 0"))));
    // Lists that describe the same stations have equal lengths here: five lists of three for the
    // fuselage and four lists of two for the wing. The wing also takes an input from a member of
    // the body, "Hull.R0".
    Write(
        "definition", "aero.qzd",
        Definition(Body("Hull", "0 0 2") +
                   Component("aerofuselage", "Fuselage",
                             Key("string8", "Body", "Hull") + Key("list_float64", "StationX", "0 0.5 1") +
                                 Key("list_float64", "StationY", "0 0 0") + Key("list_float64", "StationZ", "0 0 0") +
                                 Key("list_float64", "StationWidth", "0.2 0.2 0.1") +
                                 Key("list_float64", "StationHeight", "0.3 0.3 0.1")) +
                   Component("aerowing", "Wing",
                             Key("string8", "Body", "Hull") + Key("list_float64", "StationY", "0 0.5") +
                                 Key("list_float64", "StationZ", "0 0") + Key("list_float64", "StationLE", "0.2 0.2") +
                                 Key("list_float64", "StationTE", "-0.1 -0.1") +
                                 Key("string8", "DownWashInput", "Hull.R0")) +
                   Component("aerodrag", "Drag", Key("string8", "Body", "Hull") + Key("float64", "Kd", "0.01")) +
                   Component("wheelhull", "Wheel",
                             Key("string8", "Body", "Hull") + Key("float64", "Radius", "0.05") +
                                 Key("qzvector3d", "R0", "0 0 1.9"))));
    // Drive components that share one shaft and one tank by name. Some values sit at an edge: a
    // torque curve with three speeds but two powers, a displacement of 0 and an X0 of zero length.
    Write("definition", "power.qzd",
          Definition(
              Body("Hull", "0 0 3") + Component("telemetry", "Hub", Key("string8", "Body", "Hull")) +
              Component("fueltank", "Tank", Key("float64", "Capacity", "2")) + Component("driveshaft", "Shaft", "") +
              Component("enginebasic", "Glow",
                        Key("string8", "RotationSpeed", "Shaft.GetRotationSpeed") +
                            Key("string8", "AddTorque", "Shaft.AddTorque") +
                            Key("string8", "AddInertia", "Shaft.AddInertia") +
                            Key("string8", "FuelAmount", "Tank.FuelQuantity") +
                            Key("string8", "FuelNormal", "Tank.FuelNormal") +
                            Key("list_float64", "TorqueCurveRPM", "100 300 200") +
                            Key("list_float64", "TorqueCurvePower", "50 80")) +
              Component("engine", "Piston",
                        Key("string8", "RotationSpeed", "Shaft.GetRotationSpeed") +
                            Key("string8", "AddTorque", "Shaft.AddTorque") + Key("float64", "Displacement", "0") +
                            Key("float64", "RatedRotationSpeed", "5")) +
              Component("engineturbine", "Turboshaft", Key("string8", "RotationSpeed", "Shaft.GetRotationSpeed")) +
              Component("turbine", "Jet",
                        Key("string8", "Body", "Hull") + Key("qzvector3d", "Y0", "-1 0 0") +
                            Key("float64", "VectorYAmount", "1") +
                            Key("string8", "VectorYControl", "Shaft.GetRotationSpeed")) +
              Component("jet_engine", "Airliner", Key("string8", "Body", "Hull")) +
              Component("rocketengine", "Booster", Key("qzvector3d", "X0", "0 0 0"))));
    // A balloon: its detector refers to its spheres, one entry to a body and one to nothing.
    Write("definition", "balloon.qzd",
          Definition(
              Body("Skin", "0 0 5") +
              Component("collisionsphere", "Top",
                        Key("string8", "Body", "Skin") + Key("qzvector3d", "R0", "0 0 5.1") +
                            Key("float64", "Radius", "0.2") + Key("float64", "K", "50")) +
              Component("collisionsphere", "Knot",
                        Key("string8", "Body", "Skin") + Key("qzvector3d", "R0", "0 0 4.8") +
                            Key("float64", "Radius", "0.05") + Key("float64", "K", "50")) +
              Component("buoyancy", "Lift", Key("string8", "Body", "Skin") + Key("float64", "MassEquivalent", "1.5")) +
              Component("popdetector", "Pop",
                        Key("string8", "Body", "Skin") + Key("string8", "CollisionSpheres", "Top Knot Skin x") +
                            Key("float64", "AccelerationThreshold", "100"))));
    // References that resolve to something other than a rigid body: Body0 names a battery, Body1
    // names the mass of a body, and the fuselage names itself as its own body. The names exist, so
    // this differs from a reference to nothing.
    Write(
        "definition", "wrongclass.qzd",
        Definition(Body("B", "0 0 10") + Component("battery", "Pack", "") +
                   Component("jointlinear", "J", Key("string8", "Body0", "Pack") + Key("string8", "Body1", "B.Mass")) +
                   Component("aerofuselage", "F", Key("string8", "Body", "F"))));
}

// A small tree with a number, a text, a float and a list of two objects that share a name but hold
// different children. ChunkFiles uses the same bytes as a plain file and as the content of a
// packed one.
std::vector<uint8_t> ChunkSample()
{
    return W::Write(W::Chunk(
        "file", "root", {},
        {W::Chunk("uint64", "count", W::Value(uint64_t(7))), W::Chunk("string8", "title", W::Text("sample")),
         W::Chunk("float64", "scale", W::Value(1.25)),
         W::Chunk("generic", "objects", {},
                  {W::Chunk("generic", "object", {}, {W::Chunk("vecnfloat32", "wind", W::Array<float>({1, 2, 3}))}),
                   W::Chunk("generic", "object", {}, {W::Chunk("string8", "mesh", W::Text("a.qzb"))})})}));
}

void ChunkFiles()
{
    const std::vector<uint8_t> inner = ChunkSample();
    Write("chunkfile", "plain.bin", inner);
    qzlist<uint8_t> packed;
    // Must run before the wrapper is built, because the wrapper stores the size and the CRC of the
    // compressed bytes as well as those of the plain ones.
    qzcompress::Compress(List(inner), packed, 1);
    const std::vector<uint8_t> data = Bytes(packed);
    // The wrapper's sizes and CRCs are computed from the same two vectors that were compressed and
    // stored, so they agree with the data. A seed with fixed numbers would stop agreeing as soon
    // as the sample or the compressor changed.
    Write("chunkfile", "packed.bin",
          W::Write(W::Chunk(
              "file", "root", {},
              {W::Chunk(
                  "generic", "compressed_file", {},
                  {W::Chunk("uint64", "size_compressed", W::Value(uint64_t(data.size()))),
                   W::Chunk("uint64", "size_uncompressed", W::Value(uint64_t(inner.size()))),
                   W::Chunk("uint32", "crc32_compressed", W::Value(qzcompress::Crc32(data.data(), data.size()))),
                   W::Chunk("uint32", "crc32_uncompressed", W::Value(qzcompress::Crc32(inner.data(), inner.size()))),
                   W::Chunk("vecnuint8", "data", W::Array(data))})})));

    Copy("chunkfile_text", "test.tsc", "tests/data/scenery/test.tsc");
    // Has "//" twice: inside a bracketed value, where it is part of the text, and after a closed
    // chunk, where it starts a comment. The vector's value puts its count in front, so 3 1 2 3
    // stands for three numbers.
    Write("chunkfile_text", "small.tsc",
          "<[file][][]\n  <[uint32][count][3]>\n  <[vecnfloat64][values][3 1 2 3]>\n  <[generic][child][]\n"
          "    <[string8][name][a // b]> // comment\n  >\n>\n");
}

// A generated map as the cache keeps it, with the key the windfieldmap target reads it under.
void WindFieldMaps()
{
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    const float farCorner[2] = {800.0f, 800.0f};
    qzwindfield field(origin, farCorner, nullptr, 100.0f);
    // The map has to exist before Save, which is given this field to write to the cache.
    field.GenerateMap();
    const std::string path = Seed("windfieldmap", "cache.twd");
    // The scenery name and the two numbers are the key, so a change here must be made in the
    // windfieldmap target too; otherwise it would look the file up under another key.
    const qzwindfield_mapcache cache(qzstring::ConstructFromChars(path.size(), path.c_str()),
                                     qzstring("scenery/fuzz.tsc"), 1000, 2000);
    // A failed save is reported and the run goes on. Seed has already counted the file by then.
    if (!cache.Save(field))
    {
        std::fprintf(stderr, "writing %s failed\n", path.c_str());
    }
}

void SceneryDefinitions()
{
    // The four samples keep their names, so a seed can be traced back to the test data it came
    // from.
    for (const char* name : {"environment", "static_objects", "dynamic_objects", "photo_spheres"})
    {
        Copy("scenery", std::string(name) + ".tsc", std::string("tests/world/data/scenery/") + name + ".tsc");
    }
}

// The contest records: the readers' test scenery with one record of each kind, and the default field's.
void ContestRecords()
{
    Copy("contestrecords", "contests.tsc", "tests/extras/data/contests.tsc");
    // This one comes from the program's own data folder, not from the test data, so the seed
    // follows changes to the scenery itself.
    Copy("contestrecords", "default-field.tsc", "data/scenery/default-field.tsc");
}

void ZlibStreams()
{
    // The phrase "the quick brown fox jumps" occurs twice, which gives a compressor a repeat to
    // find. The text is 76 bytes long, and that number ends up in the seed names.
    const std::string text = "the quick brown fox jumps over the lazy dog; the quick brown fox jumps again";
    const std::vector<uint8_t> plain(text.begin(), text.end());
    for (int level : {0, 3})
    {
        qzlist<uint8_t> packed;
        qzcompress::Compress(List(plain), packed, level);
        // Each stream is written once with an expected size of 0 and once with the true size in
        // front. With the two levels this makes four seeds: level0_expect0.z, level0_expect76.z,
        // level3_expect0.z and level3_expect76.z.
        for (uint32_t expected : {0u, uint32_t(plain.size())})
        {
            // Sized once and copied into: g++ 12 at -O2 takes an insert after the four bytes for an out-of-bounds
            // memmove (-Warray-bounds).
            std::vector<uint8_t> seed(4 + packed.GetCount());
            // The size is stored in the byte order of the machine that runs the tool, and the
            // stream starts right after it at byte 4.
            std::memcpy(seed.data(), &expected, 4);
            std::copy(packed.begin(), packed.end(), seed.begin() + 4);
            Write("zlib", "level" + std::to_string(level) + "_expect" + std::to_string(expected) + ".z", seed);
        }
    }
}

void Bitmaps()
{
    // A width of 3 makes the row length matter: with three components a row is 9 bytes, which a
    // BMP pads to 12, while with four components it is 12 bytes and needs no padding.
    for (int components : {3, 4})
    {
        qzimage image;
        image.width = 3;
        image.height = 2;
        image.components = components;
        image.bits_per_component = 8;
        // 18 bytes for three components and 24 for four, rows without padding.
        image.data.Resize(uint64_t(3 * 2 * components));
        for (uint64_t i = 0; i < image.data.count; ++i)
        {
            // Wraps at 256, so byte 7 is 259 - 256 = 3. As 37 is odd, no value repeats within the
            // first 256 bytes, and a swapped row or channel would show.
            image.data[i] = uint8_t(i * 37);
        }
        const std::string path = Seed("bmp", "rgb" + std::to_string(8 * components) + ".bmp");
        qzimage::SaveBmp(image, qzstring::ConstructFromChars(path.size(), path.c_str()));
    }
}

void Textures()
{
    qztexturevalue rgba;
    rgba.width = 4;
    rgba.height = 4;
    rgba.depth = 1;
    rgba.nummipmap = 3;
    // The whole mipmap chain at four bytes a pixel: 4x4, 2x2 and 1x1 make 16 + 4 + 1 = 21 pixels,
    // or 84 bytes. The size must follow any change to the width, height or number of mipmaps.
    rgba.data.Resize(4 * (16 + 4 + 1));
    PropertyForms("ttx", "rgba", rgba);
    qztexturevalue dxt;
    dxt.type = "type_rgba_s3tc_dxt5";
    dxt.width = 8;
    dxt.height = 8;
    dxt.depth = 1;
    dxt.nummipmap = 1;
    // DXT5 stores each block of 4x4 pixels in 16 bytes, so an 8x8 image has four blocks and 64
    // bytes.
    dxt.data.Resize(64);
    PropertyForms("ttx", "dxt5", dxt);
}

void Languages()
{
    Copy("language", "main_de.txt", "tests/data/language/main_de.txt");
    // The French file is read from the source tree and packed as text, whereas PropertyForms packs
    // a binary image. The seed therefore covers a compressed file whose content is in the text
    // form.
    const std::vector<uint8_t> text = ReadBack((g_Source / "tests/data/language/main_fr.txt").string());
    qz2file::SaveCompressed(Path(Seed("language", "main_fr.packed")), List(text));
}

void Texts()
{
    // The mode byte is a literal of its own because a hex escape takes every hex digit that
    // follows: "\x01b" would be the single byte 0x1b. "x.mp3" names a song that the target's
    // folder does not hold.
    Write("musiclist", "sequential.txt", std::string("\x01") + "b.mp3\nx.mp3\na.mp3\ncaf\xc3\xa9.mp3");
    // Lines may be empty: the target splits this into four names, "a.mp3", an empty one, "b.mp3"
    // and another empty one after the last line end.
    Write("musiclist", "random.txt", std::string("\x02") + "a.mp3\n\nb.mp3\n");
    // Mode 0 is a zero byte, so the string is built with a count of 1; without it the literal
    // would be taken as empty. The one name is the file in the target's folder that is no mp3.
    Write("musiclist", "off.txt", std::string("\x00", 1) + "notes.txt");

    // The update server's replies: the outcome digit, "##", the message with its one extra character, "##", the page.
    Write("updatereply", "uptodate", "1##You are up to date.x##");
    Write("updatereply", "newversion", "0##A new version is out.x##https://example.org/download");
    Write("updatereply", "busy", "2##Server busy, try later.x##");
    // The shortest reply with both separators: outcome 0, then an empty message without even its
    // extra character, then an empty page.
    Write("updatereply", "short", "0####");

    // Byte 0 picks the variant; then reports led by their lengths: a 12-bit group, a switch report, a short one.
    Write("usbreports", "radio.bin",
          std::string("\x00\x08\x03\x04\xFF\x00\x80\x01\xA5\x5A\x08\x01\x00\x00\x00\x00\x00\x00\x06", 19));
    // The count of 16 is needed because the literal holds zero bytes. It is made up of the variant
    // byte, a length of 8 with its 8 bytes, and a length of 5 with its 5 bytes: 1 + 1 + 8 + 1 + 5.
    // Adding a byte means changing both the length before it and the count.
    Write("usbreports", "gamepad.bin",
          std::string("\x01\x08\x01\x00\x00\x00\x00\x00\x00\x06\x05\x03\x70\x0C\x00\x00", 16));

    // Number forms at the limits: a hexadecimal float (0x1p-3 is 0.125), 1e400 beyond the range of
    // a double, a negative zero, leading zeros, and 2^64, one more than the largest unsigned
    // 64-bit integer.
    Write("textform", "numbers.txt", "1.5 -2 +3e4 0x1p-3 inf -nan 1e400 -0 007 18446744073709551616");
    // Sixteen numbers, as many as a 4x4 matrix has.
    Write("textform", "matrix.txt", "1 0 0 0 0 1 0 0 0 0 1 0 0.5 -0.25 2 1");
    // Has an empty item between two commas, blanks around a number, a plus sign, and words among
    // the numbers.
    Write("textform", "list.txt", "1,2,,+3, 4.5e-2 ,true,false");

    // Characters of two, three and four bytes in a row between plain ASCII text.
    Write("utf8", "mixed.txt", "plain \xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80 text");
    // The byte order mark stands in its own literal because c, a and f are hex digits and would be
    // taken into the escape before them.
    Write("utf8", "bom.txt",
          "\xef\xbb\xbf"
          "caf\xc3\xa9");
    // One malformed sequence of each sort: a lead byte alone, a three-byte character cut after
    // two, the surrogate U+D800, U+110000 just above the last code point, an overlong "/" and a
    // final 0xFF, which never occurs in UTF-8.
    Write("utf8", "broken.txt", "ok \xc3 \xe2\x82 \xed\xa0\x80 \xf4\x90\x80\x80 \xc0\xaf end\xff");
}

// Wraps the members in one object of the given type inside the file chunk. The members must be
// whole lines, since the object's closing bracket follows them directly. These seeds are typed out
// by hand, so they can hold values that an object saved by PropertyForms would not have.
std::string Record(const std::string& type, const std::string& members)
{
    return "<[file][][]\n    <[" + type + "][][]\n" + members + "    >\n>\n";
}

void ControllerFiles()
{
    Copy("controllerfile", "handwritten.qzc", "tests/input/data/controller_handwritten.qzc");
    // The text is well formed, but the numbers are extreme: negative and very large entries in the
    // maps, an infinite sensitivity, a sign that is not a number and a range of 0. They show what
    // happens after parsing, where such values would be used as indices or factors.
    Write("controllerfile", "outofrange.qzc",
          Record("qzcontroller_rc_config",
                 "        <[int32][ActualSlot][7]>\n        <[int32][DeviceType][-3]>\n"
                 "        <[float32][Sensitivity][inf]>\n        <[array_int32][StickOrderingMap][1000 -4 ]>\n"
                 "        <[array_float32][StickOrderingSign][nan 0 ]>\n        <[array_int32][Mode][9 -1 ]>\n"
                 "        <[array_qzconfiginfo_rc][ConfigInfo][]\n            <[qzconfiginfo_rc][element][0]\n"
                 "                <[int32][output_map][5000]>\n                <[float32][bound_range][0]>\n"
                 "                <[int32][key1][1000000000]>\n                <[int32][button1][40]>\n"
                 "            >\n        >\n"));
}

void SimulatorSettings()
{
    Write("simsettings", "main.mcf",
          Record("qzsettings_simulator", "        <[string8][scenery][alpine]>\n        <[int32][splitscreen][2]>\n"));
    Write(
        "simsettings", "scenery.qzc",
        Record("config_scenery", "        <[list_float64][hiscores][1 2 3 ]>\n        <[float64][visibility][0.5]>\n"));
    // A list member nests its items one level deeper, each as an "element" chunk with its index in
    // the third field. A second item would need index 1 and its own closing bracket.
    Write("simsettings", "flighttimes.mcf",
          Record("qzflighttimes", "        <[list_qzflighttime][flight_times][]\n"
                                  "            <[qzflighttime][element][0]\n"
                                  "                <[string8][name][trainer40]>\n"
                                  "                <[float64][flight_time][12.5]>\n            >\n        >\n"));
    Write("simsettings", "player.mcf",
          Record("config_player", "        <[string8][network_name][pilot]>\n"
                                  "        <[qzvector3d][startpos_aircraft_world_matrix][10 0 -5]>\n"
                                  "        <[float64][startpos_aircraft_orientation][1.5]>\n"));
    // One ordinary scaling factor of 3.0 beside one that is not a number, in the same pair.
    Write("simsettings", "scaling.qzc",
          Record("scaling_pair_list",
                 "        <[list_scaling_pair][list_][]\n"
                 "            <[scaling_pair][element][0]\n"
                 "                <[string8][Configuration][trainer40/default]>\n"
                 "                <[float64][ModelSizeScaling][3.0]>\n"
                 "                <[float64][ModelMassScaling][nan]>\n            >\n        >\n"));
}

void BaseConfiguration()
{
    // Only one member is given, so all others of the class must come from its defaults.
    Write("baseconfig", "volume.mcf", Record("qzsettings_sim", "        <[float64][sound_volume][0.8]>\n"));
    // The same class with richer members: an array of four integers, a text and a list with one
    // view that holds a vector.
    Write("baseconfig", "views.mcf",
          Record("qzsettings_sim", "        <[array_int32][window_frame][10 20 800 600 ]>\n"
                                   "        <[string8u][language][de]>\n"
                                   "        <[list_qzsettings_view][view_list][]\n"
                                   "            <[qzsettings_view][element][0]\n"
                                   "                <[string8][name][cockpit]>\n"
                                   "                <[float64][fov][0.7]>\n"
                                   "                <[qzvector3d][position][0 1 2]>\n            >\n        >\n"));
}

void ShaderSources()
{
    // Include lines in several forms: indented, at the start of a line, one named as missing, and
    // a last one whose quote is never closed. One line starts with a tab and ends in a carriage
    // return and line feed.
    Write("shadersource", "include.tsh",
          "// a vertex shader\n#version 330\n  #include \"common.tsi\"\n#include \"packed.tsi\"\n"
          "\tvoid main() { gl_Position = vec4(0.0); }\r\n#include \"missing.tsi\"\n#include \"unclosed\n");
    Write("shadersource", "self.tsh", "#include \"input.tsi\"\nfloat x;\n");
    // The shader source sits in a property file here, with an include line as the value of its
    // text member. Its quotes are ordinary characters within the brackets.
    Write("shadersource", "property.tsd",
          "<[file][][]\n<[qzshader_file][][]\n<[string8u][shader_source][#include \"common.tsi\"]>\n>\n>\n");
    Copy("shadersource", "depth_onlynotex.tsh", "data/shader_opengl/depth_onlynotex.tsh");
}

void Fonts()
{
    qzrenderer_font font;
    font.height = 4;
    font.origin = 1;
    font.caps_height = 3;
    font.texture_width = 8;
    font.texture_height = 4;
    font.texture_nummipmap = 1;
    // One byte a texel for 8 x 4 = 32 texels and a single mipmap, so this count must follow the
    // width and height set above.
    font.texture_data.Resize(32, 0x80);
    // Just the space, "?", "A" and "B". The font target's longer texts therefore ask for many
    // characters that have no glyph.
    for (uint32_t code : {32u, 63u, 65u, 66u})
    {
        qzxfont_glyph glyph;
        glyph.code = code;
        glyph.width = 2;
        // The code modulo 4 picks one of four columns, each 2 texels wide like the glyph: 32
        // starts at 0, 65 at 0.25, 66 at 0.5 and 63 at 0.75. The four codes fall into different
        // columns; another code would share one of them.
        glyph.tx1 = float(code % 4) / 4.0f;
        glyph.ty1 = 1.0f;
        glyph.tx2 = float(code % 4 + 1) / 4.0f;
        glyph.ty2 = 0.0f;
        font.glyph_list.PushBack(glyph);
    }
    PropertyForms("font", "small", font);
}

void ObjMeshes()
{
    // A cube of six quads in the "v//vn" form, without texture coordinates. Each face's corners
    // run counter-clockwise seen from outside, so the winding agrees with the normal given: 1 4 3
    // 2 turns towards -z, which is normal 1.
    Write("objmesh", "cube.obj",
          "# cube\no cube\nv -1 -1 -1\nv 1 -1 -1\nv 1 1 -1\nv -1 1 -1\nv -1 -1 1\nv 1 -1 1\nv 1 1 1\nv -1 1 1\n"
          "vn 0 0 -1\nvn 0 0 1\nvn 0 -1 0\nvn 1 0 0\nvn 0 1 0\nvn -1 0 0\nusemtl paint\ns off\n"
          "f 1//1 4//1 3//1 2//1\nf 5//2 6//2 7//2 8//2\nf 1//3 2//3 6//3 5//3\nf 2//4 3//4 7//4 6//4\n"
          "f 3//5 4//5 8//5 7//5\nf 4//6 1//6 5//6 8//6\n");
    // Negative indices count back from the last vertex read: with five vertices, -4, -3 and -1 are
    // 2, 3 and 5. The file also changes material within a group, has a face with five corners, and
    // writes one vertex with a fourth coordinate.
    Write("objmesh", "groups.obj",
          "mtllib parts.mtl\nv 0 0 0 1\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0.5 1.5 0\nvt 0 0\nvt 1 0\nvt 1 1\n"
          "g left\nusemtl red\nf 1/1 2/2 3/3\nusemtl blue\nf -4/1/ -3/2 -1/3\ng right\nf 1/1 2/2 3/3 5/1 4/2\n");
}

// Mesh recipes: the committed ones, and one of every kind, an OBJ primitive (the target writes "part.obj"), a
// reference and a virtual geometry in each property-file form.
void MeshRecipes()
{
    Copy("meshrecipe", "windarrow.qzr", "tools/meshtool/recipes/windarrow.qzr");
    Copy("meshrecipe", "thermal.qzr", "tools/meshtool/recipes/thermal.qzr");
    qzmeshtool_recipe recipe;
    // Each kind serves as the primitive's name too, so the names are unique and the reference
    // below can find "box". A new kind is covered by adding it to this list.
    for (const char* kind : {"box", "cylinder", "cone", "sphere", "grid", "arrowhead", "arrowshaft", "thermal", "obj"})
    {
        qzmeshtool_primitive& primitive = *recipe.geometries.EmplaceBack();
        primitive.name = qzstring_u8::ConstructFromCString(kind);
        primitive.kind = primitive.name;
        // Small counts keep the meshes, and so the seeds' building time, small. They are set on
        // every kind, whether it uses them or not.
        primitive.segments = 4;
        primitive.rings = 2;
        // A strip for the box only and flat normals for the sphere only, so both options appear
        // once while the other kinds keep the usual path.
        primitive.strip = primitive.kind == "box" ? 1 : 0;
        if (primitive.kind == "sphere")
        {
            primitive.normals = "flat";
        }
        primitive.file = "part.obj";
    }
    qzxglgeometry_reference& reference = *recipe.reference_geometry_list.EmplaceBack();
    reference.name = "box2";
    // Must match the name of a primitive made in the loop above.
    reference.ref_name = "box";
    recipe.virtual_geometry_list.EmplaceBack()->name = "spawn";
    PropertyForms("meshrecipe", "kinds", recipe);
}

// Texture recipes: a committed one, and one image with a shape of every kind in each property-file form.
void TextureRecipes()
{
    Copy("texrecipe", "radio.qzr", "tools/textool/recipes/radio.qzr");
    qztextool_recipe recipe;
    qztextool_recipeimage& image = *recipe.images.EmplaceBack();
    image.name = "shapes";
    image.pattern = "gradient";
    image.width = 32;
    image.height = 32;
    for (const char* kind : {"rectangle", "polygon", "text"})
    {
        qztextool_shape& shape = *image.shapes.EmplaceBack();
        shape.kind = qzstring_u8::ConstructFromCString(kind);
        // The same six numbers go to each kind, all below the image's 32 pixels in width and
        // height. Each shape also gets a text, though only one of the three is of the text kind.
        for (const double value : {2.0, 3.0, 20.0, 6.0, 12.0, 25.0})
        {
            shape.points.PushBack(value);
        }
        shape.text = "RC-40";
        shape.turns = 1;
    }
    PropertyForms("texrecipe", "shapes", recipe);
}

// Scene-model messages of the slots the target places: a time, a position and an event, and one record for a slot
// nobody has.
void SceneMessages()
{
    // One pump gathers the records in the order they are sent, and the seed is its buffer as it
    // stands. The first number of an ID is the slot: 1 for the time and the position, 9 for the
    // slot nobody has, 2 for the event.
    qzmessagepump pump;
    pump.SendTime(qzmessagepump::MakeID(1, qzmessagepump::kTimeRecordNumber), 1.0, 2.0);
    pump.SendVector3(qzmessagepump::MakeID(1, 5), qzvector3d{1, 2, 3});
    pump.SendVector3(qzmessagepump::MakeID(9, 5), qzvector3d{4, 5, 6});
    pump.SendEvent(qzmessagepump::MakeID(2, 14));
    Write("scenemessages", "records.bin", std::vector<uint8_t>(pump.GetData(), pump.GetData() + pump.GetLength()));
}

// One datagram as a sender puts it on the wire: the record's header and its payload, marker and CRC set.
std::vector<uint8_t> NetDatagram(qzsysnet_message& message)
{
    message.SetMarker(qzsysnet_kMarker);
    // A record whose piece count was not set goes out as a single piece. The fragment seed sets 2
    // before the call, and that count is kept.
    if (message.GetFragCount() == 0)
    {
        message.SetFragCount(1);
    }
    message.SetId(0x001F0001);
    // Comes last, once the marker, the piece count and the ID have their final values; changing
    // the record after this could leave a CRC that no longer fits.
    message.SetCrc(message.ComputeCrc());
    // Only the header and the payload in use are sent, not the whole capacity of the record.
    return std::vector<uint8_t>(message.bytes, message.bytes + qzsysnet_kHeaderBytes + message.GetSize());
}

// Datagrams of the message layer: a join with its player record, a server record, a refusal, a player-left
// notice and the first piece of a fragmented broadcast.
void NetMessages()
{
    qzsysnet_gameconditions conditions;
    // Copies the seven letters without a closing zero; the rest of the field stays as the
    // constructor left it.
    std::memcpy(conditions.model_name, "trainer", 7);
    std::memcpy(conditions.scenery_name, "default-field", 13);
    conditions.model_scale = 1.0f;
    const qzsysnet_playerinfo player =
        qzsysnet_playerinfo::Build(qzstring("pilot"), true, 3, 0.05, qzstring("pw"), conditions);

    auto message = std::make_unique<qzsysnet_message>();
    message->AppendRecords(qzsysnet_type::kJoin, player, nullptr, 0);
    message->SetReliable(1);
    Write("netmessage", "join.bin", NetDatagram(*message));

    // One record serves all five datagrams, so it is cleared before each new one is filled.
    message->Clear();
    qzsysnet_serverinfo server;
    server.player_count = 1;
    server.max_players = 8;
    server.address = 0x7F000001;
    server.port = 7100;
    server.SetName(qzstring("evening session"));
    // The server record holds a full player record of its master, so the player has to be built
    // before it.
    server.master = player;
    uint8_t record[qzsysnet_serverinfo::kBytes];
    server.Write(record);
    message->SetType(qzsysnet_type::kServerInformation);
    message->AppendPayload(record, sizeof(record));
    Write("netmessage", "serverinfo.bin", NetDatagram(*message));

    message->Clear();
    message->SetRefusal(qzstring("session full"));
    Write("netmessage", "refusal.bin", NetDatagram(*message));

    message->Clear();
    // The first byte is 1 and the rest are zero; the text starts at byte 4, and its 16 letters are
    // copied without a zero.
    uint8_t notice[qzsysnet_kMasterNoticeBytes] = {1};
    std::memcpy(notice + 4, "I am now master.", 16);
    message->SetType(qzsysnet_type::kPlayerLeft);
    message->SetFromPlayer(2);
    message->AppendPayload(notice, sizeof(notice));
    Write("netmessage", "playerleft.bin", NetDatagram(*message));

    message->Clear();
    // A full piece, as large as one fragment may be. The count of 2 promises another piece, which
    // this seed does not contain.
    std::vector<uint8_t> state(qzsysnet_kFragmentBytes, 0x41);
    message->SetType(qzsysnet_type::kBroadcast);
    message->SetSubtype(13);
    message->SetFragCount(2);
    message->AppendPayload(state.data(), uint32_t(state.size()));
    Write("netmessage", "fragment.bin", NetDatagram(*message));
}

// What the message engine sends, as the netreceive target reads it: each datagram led by its length.
std::vector<uint8_t> NetFramed(const std::vector<qztest_netsocket::Datagram>& datagrams)
{
    std::vector<uint8_t> framed;
    for (const qztest_netsocket::Datagram& datagram : datagrams)
    {
        // Low byte first, as the target puts the length together: 300 bytes are led by 0x2C and
        // 0x01. Two bytes can state a length of at most 65535.
        framed.push_back(uint8_t(datagram.bytes.size()));
        framed.push_back(uint8_t(datagram.bytes.size() >> 8));
        framed.insert(framed.end(), datagram.bytes.begin(), datagram.bytes.end());
    }
    return framed;
}

// Seeds of the engine's receive side, made by its own send: a small reliable message, a compressed one, a
// fragmented one (sent twice, so the second copy is a duplicate) and an acknowledgement.
void NetReceive()
{
    // The clock stands still at 0, so the datagrams do not depend on when the tool runs.
    qzsysnet net(4, 4, [] { return 0.0; });
    auto message = std::make_unique<qzsysnet_message>();
    // Each call uses a socket of its own, so what it returns is just the datagrams of this
    // message. The network object and the message record are shared between the calls.
    const auto send = [&](uint32_t length, bool random, bool reliable)
    {
        qztest_netsocket socket;
        message->Clear();
        message->SetType(qzsysnet_type::kBroadcast);
        message->SetSubtype(13);
        // A fixed start value gives the same "random" bytes in every run, so running the tool
        // again doesn't change the committed seeds.
        uint32_t state = 12345;
        for (uint32_t i = 0; i < length; ++i)
        {
            state = state * 1103515245 + 12345;
            // Bits 16 to 23 are used because the lowest bits of such a generator repeat after a
            // short period. The other choice makes runs of 16 equal bytes, which compress well,
            // while the random bytes hardly do.
            message->GetPayload()[i] = random ? uint8_t(state >> 16) : uint8_t(i / 16);
        }
        // The payload was written directly into the record, so its length has to be set by hand
        // before sending.
        message->SetSize(length);
        net.SendMessage(*message, socket, 0x7F000001, 7100, reliable);
        return socket.sent;
    };
    Write("netreceive", "reliable.bin", NetFramed(send(40, true, true)));
    Write("netreceive", "compressed.bin", NetFramed(send(600, false, false)));
    std::vector<qztest_netsocket::Datagram> fragments = send(2500, true, true);
    std::vector<qztest_netsocket::Datagram> twice = fragments;
    // The copies follow after the whole first set, so the message is complete before its first
    // duplicate piece arrives.
    twice.insert(twice.end(), fragments.begin(), fragments.end());
    Write("netreceive", "fragmented.bin", NetFramed(twice));

    qztest_netsocket socket;
    message->Clear();
    message->SetType(qzsysnet_type::kAcknowledgement);
    // The number 1 as four bytes, low byte first.
    const uint8_t id[4] = {1, 0, 0, 0};
    message->AppendPayload(id, 4);
    net.SendMessage(*message, socket, 0x7F000001, 7100, false);
    Write("netreceive", "acknowledgement.bin", NetFramed(socket.sent));
}

// Seeds of the client loop's handling, as the netclient target reads them: type, from_player, payload length
// (two bytes) and payload. A session joined, a player come, clock requests and replies, a banner, the player gone.
void NetClientAdd(std::vector<uint8_t>& out, uint8_t type, int8_t from, const std::vector<uint8_t>& payload)
{
    out.push_back(type);
    out.push_back(uint8_t(from));
    // The length goes low byte first. Head and payload follow without padding, so a wrong length
    // would shift every later message in the seed.
    out.push_back(uint8_t(payload.size()));
    out.push_back(uint8_t(payload.size() >> 8));
    out.insert(out.end(), payload.begin(), payload.end());
}

void NetClient()
{
    std::vector<uint8_t> record(qzsysnet_playerinfo::kBytes);
    qzsysnet_playerinfo::Build(qzstring("pilot"), false, 1, 0.05, qzstring(), qzsysnet_gameconditions())
        .Write(record.data());
    std::vector<uint8_t> other(qzsysnet_playerinfo::kBytes);
    qzsysnet_playerinfo::Build(qzstring("wingman"), true, 2, 0.05, qzstring(), qzsysnet_gameconditions())
        .Write(other.data());
    std::vector<uint8_t> sync(12);
    qzsysnet_PutInt32(sync.data(), 0);
    // Bytes 4 to 11 hold a clock of 101.0. The target's own clock starts at 100 and moves 0.4 a
    // message, so the third message, which carries this first, is handled at 100.8.
    qzsysnet_PutFloat64(sync.data() + 4, 101.0);
    std::vector<uint8_t> notice(qzsysnet_kMasterNoticeBytes);
    notice[0] = 1;
    std::vector<uint8_t> server(qzsysnet_serverinfo::kBytes);
    qzsysnet_serverinfo info;
    info.max_players = 8;
    info.port = 7100;
    info.Write(server.data());
    const std::vector<uint8_t> banner = {'h', 'e', 'l', 'l', 'o', 0};

    std::vector<uint8_t> session;
    // Eleven messages in order, with the join answer first, before anything from player 2. As the
    // target repeats each fourth message on the broadcast socket, types 16 and 11 arrive there as
    // well; inserting a message changes which ones do.
    NetClientAdd(session, 4, 1, record);
    NetClientAdd(session, 9, 2, other);
    NetClientAdd(session, 15, 2, sync);
    NetClientAdd(session, 16, 2, sync);
    NetClientAdd(session, 8, 0, {});
    NetClientAdd(session, 12, 2, {1, 2, 3});
    NetClientAdd(session, 13, 2, other);
    NetClientAdd(session, 11, 2, {4, 5});
    NetClientAdd(session, 7, 2, notice);
    NetClientAdd(session, 6, 0, {});
    NetClientAdd(session, 1, 0, {});
    Write("netclient", "session.bin", session);

    std::vector<uint8_t> searches;
    NetClientAdd(searches, 2, 0, server);
    NetClientAdd(searches, 3, 0, {});
    NetClientAdd(searches, 20, 0, banner);
    // Fills the refusal text to its last byte, with no zero to end it.
    NetClientAdd(searches, 5, 0, std::vector<uint8_t>(qzsysnet_kRefusalBytes, 'x'));
    Write("netclient", "searches.bin", searches);
}

// Seeds of the network players' replay, as the netstate target reads them: flags (the player has a model), the
// frame clock, then sub-type, payload length (two bytes) and payload of each state message. States every 0.05 s
// out of order, one without a time record, one chat line; the same again for a player without a model.
void NetStateAdd(std::vector<uint8_t>& out, uint8_t subtype, const uint8_t* payload, uint64_t length)
{
    out.push_back(subtype);
    // Low byte first, two bytes in all, so one payload may have at most 65535 bytes.
    out.push_back(uint8_t(length));
    out.push_back(uint8_t(length >> 8));
    out.insert(out.end(), payload, payload + length);
}

void NetStates()
{
    // Both files hold the same messages and differ only in the flag byte.
    for (const uint8_t flags : {1, 0})
    {
        // One flag byte and eight for the frame clock; the target returns at once for fewer than
        // nine.
        std::vector<uint8_t> out(9);
        out[0] = flags;
        qzsysnet_PutFloat64(out.data() + 1, 0.42);
        // The states arrive at 0.05, 0, 0.1, 0.2, 0.15 and 0.25 s, so two of them are older than
        // the one before.
        for (const int step : {1, 0, 2, 4, 3, 5})
        {
            const double t = 0.05 * step;
            qzmessagepump pump;
            // The time record goes into each pump before the values it belongs to. Its two clocks
            // run side by side, the first ahead by 10 s.
            pump.SendTime(qzmessagepump::MakeID(0, qzmessagepump::kTimeRecordNumber), 10.0 + t, t);
            pump.SendPositionVelocity(qzmessagepump::MakeID(0, 5), qzvector3d{t, 2.0 * t, 50.0},
                                      qzmessagepump::MakeID(0, 6), qzvector3d{1.0, 2.0, 0.0});
            pump.SendQuaternion(qzmessagepump::MakeID(0, 7), qzquaterniond{});
            pump.SendFloat64(qzmessagepump::MakeID(0, 9), -t);
            NetStateAdd(out, 13, pump.GetData(), pump.GetLength());
        }
        qzmessagepump untimed;
        untimed.SendVector3(qzmessagepump::MakeID(0, 5), qzvector3d{9, 9, 9});
        NetStateAdd(out, 13, untimed.GetData(), untimed.GetLength());
        const uint8_t chat[] = {'h', 'i', 0};
        NetStateAdd(out, 15, chat, sizeof(chat));
        Write("netstate", flags != 0 ? "model.bin" : "nomodel.bin", out);
    }
}

// Seeds of the session step, as the netevents target reads them: flags (bit 0: the scenery is installed, bit 1:
// the listed player is master), the frame clock, then type, sub-type, sender, payload length (two bytes) and
// payload of each event. A session with a chat line, a state, game infos, a clock offset and a leave; a join
// answer naming another scenery; a refusal with events after it.
void NetEventAdd(std::vector<uint8_t>& out, uint8_t type, uint8_t subtype, uint8_t from,
                 const std::vector<uint8_t>& payload)
{
    // A head of five bytes, as the target reads it. The casts are needed because a braced list
    // accepts no narrowing from the size.
    out.insert(out.end(), {type, subtype, from, uint8_t(payload.size()), uint8_t(payload.size() >> 8)});
    out.insert(out.end(), payload.begin(), payload.end());
}

void NetEvents()
{
    qzsysnet_gameconditions block;
    std::memcpy(block.scenery_name, "other-field", 11);
    block.wind[1] = 5.0f;
    block.time_of_day = 0.6f;
    std::vector<uint8_t> own(qzsysnet_playerinfo::kBytes);
    qzsysnet_playerinfo::Build(qzstring("me"), false, 1, 0.05, qzstring(), block).Write(own.data());
    std::vector<uint8_t> masterRecord(qzsysnet_playerinfo::kBytes);
    qzsysnet_playerinfo::Build(qzstring("host"), true, 1, 0.05, qzstring(), block).Write(masterRecord.data());
    // The answer carries two player records in a row, the client's own first and the master's
    // after it.
    std::vector<uint8_t> accepted = own;
    accepted.insert(accepted.end(), masterRecord.begin(), masterRecord.end());
    qzmessagepump pump;
    pump.SendTime(qzmessagepump::MakeID(0, qzmessagepump::kTimeRecordNumber), 10.0, 0.1);
    pump.SendVector3(qzmessagepump::MakeID(0, 5), qzvector3d{1, 2, 3});
    const std::vector<uint8_t> state(pump.GetData(), pump.GetData() + pump.GetLength());
    // Two doubles of eight bytes each, 0.01 and -0.2.
    std::vector<uint8_t> offset(16);
    qzsysnet_PutFloat64(offset.data(), 0.01);
    qzsysnet_PutFloat64(offset.data() + 8, -0.2);

    std::vector<uint8_t> session(9);
    // Both flag bits are set: 1 for the installed scenery and 2 for the master.
    session[0] = 3;
    qzsysnet_PutFloat64(session.data() + 1, 0.5);
    NetEventAdd(session, 4, 0, 1, accepted);
    // The chat text has a "#g" and a control byte of 7 before its closing zero.
    NetEventAdd(session, 12, 15, 2, {'h', 'i', ' ', '#', 'g', 7, 0});
    NetEventAdd(session, 12, 13, 2, state);
    NetEventAdd(session, 13, 0, 2, masterRecord);
    NetEventAdd(session, 16, 0, 2, offset);
    NetEventAdd(session, 7, 0, 2, {1, 0, 0, 0});
    Write("netevents", "session.bin", session);

    // The flag byte stays zero, so loading the scenery fails in the target, with the same join
    // answer as in the session above. A chat line follows it.
    std::vector<uint8_t> missing(9);
    qzsysnet_PutFloat64(missing.data() + 1, 0.5);
    NetEventAdd(missing, 4, 0, 1, accepted);
    NetEventAdd(missing, 12, 15, 2, {'l', 'o', 's', 't', 0});
    Write("netevents", "scenery-missing.bin", missing);

    std::vector<uint8_t> refused(9);
    qzsysnet_PutFloat64(refused.data() + 1, 0.5);
    // A text of 128 letters without a closing zero.
    NetEventAdd(refused, 5, 0, 0, std::vector<uint8_t>(128, 'x'));
    // Player 3 is not in the target's list, which holds player 2 only.
    NetEventAdd(refused, 9, 0, 3, {});
    NetEventAdd(refused, 1, 0, 0, {});
    Write("netevents", "refused.bin", refused);
}

// Seeds of the session server's dispatch, as the netserver target reads them: type, sender id, target id, source
// (0..2: players 1..3 at their ports, 4: a stranger), reliable flag, payload length in 16-byte units, payload.
void NetServerAdd(std::vector<uint8_t>& out, uint8_t type, int8_t from, int8_t to, uint8_t source, bool reliable,
                  const std::vector<uint8_t>& payload)
{
    // The length byte counts units of 16, so 64 bytes are written as 4 and the most it can state
    // is 255 * 16 = 4080. The payload must be a multiple of 16: the division drops a remainder,
    // and the target would read those bytes as the next message's head.
    out.insert(out.end(),
               {type, uint8_t(from), uint8_t(to), source, uint8_t(reliable ? 1 : 0), uint8_t(payload.size() / 16)});
    out.insert(out.end(), payload.begin(), payload.end());
}

void NetServer()
{
    std::vector<uint8_t> record(qzsysnet_playerinfo::kBytes);
    qzsysnet_playerinfo::Build(qzstring("pilot"), true, 1, 0.05, qzstring(), qzsysnet_gameconditions())
        .Write(record.data());
    std::vector<uint8_t> session;
    // The target adds the source to port 50000, so 1, 2 and 3 are the listed players at their own
    // ports, and both 4 and 0 are ports where nobody is listed.
    NetServerAdd(session, 14, 1, 0, 1, false, {});
    NetServerAdd(session, 12, 2, 0, 2, true, std::vector<uint8_t>(64, 5));
    NetServerAdd(session, 12, 3, 0, 3, false, std::vector<uint8_t>(2048, 6));
    NetServerAdd(session, 13, 1, 0, 1, true, record);
    NetServerAdd(session, 13, 2, 0, 2, true, record);
    NetServerAdd(session, 11, 1, 2, 1, false, std::vector<uint8_t>(16, 7));
    NetServerAdd(session, 15, 2, 3, 2, false, std::vector<uint8_t>(16, 8));
    NetServerAdd(session, 16, 3, 2, 3, false, std::vector<uint8_t>(16, 9));
    // Claims to be player 1 but comes from port 50004, while the first message with this type came
    // from that player's own port.
    NetServerAdd(session, 14, 1, 0, 4, false, {});
    NetServerAdd(session, 3, 0, 0, 4, false, {});
    NetServerAdd(session, 17, 0, 0, 4, false, {});
    NetServerAdd(session, 10, 1, 0, 1, false, {});
    Write("netserver", "session.bin", session);

    // Joins: admitted, a taken name, a short one, then the newcomer's traffic and its leaving.
    std::vector<uint8_t> newcomer(qzsysnet_playerinfo::kBytes);
    qzsysnet_playerinfo::Build(qzstring("newcomer"), false, 1, 0.05, qzstring("pass"), qzsysnet_gameconditions())
        .Write(newcomer.data());
    std::vector<uint8_t> joins;
    NetServerAdd(joins, 9, 0, 0, 4, true, newcomer);
    NetServerAdd(joins, 9, 0, 0, 4, true, record);
    NetServerAdd(joins, 9, 0, 0, 4, true, std::vector<uint8_t>(352, 1));
    // The joins carry sender 0, as a newcomer has no number yet; from here on it uses 4, the
    // number after the three listed players, and keeps sending from the same port.
    NetServerAdd(joins, 12, 4, 0, 4, true, std::vector<uint8_t>(64, 2));
    NetServerAdd(joins, 10, 4, 0, 4, false, {});
    Write("netserver", "joins.bin", joins);

    // Searches and registrations: a LAN and an internet search, a game server at port 50004 that registers, is
    // probed and answers from its game port, one behind a router, a short record and a system port.
    const auto registration = [](int32_t port)
    {
        qzsysnet_serverinfo info;
        info.player_count = 1;
        info.max_players = 8;
        info.port = port;
        info.SetName(qzstring("north"));
        std::vector<uint8_t> bytes(512); // whole 16-byte units; the record's 504 and zeros
        info.Write(bytes.data());
        return bytes;
    };
    std::vector<uint8_t> searches;
    NetServerAdd(searches, 17, 0, 0, 4, false, {});
    // Source 4 sends from port 50004, the very port the record names. The second copy below stands
    // for the answer to the probe.
    NetServerAdd(searches, 2, 0, 0, 4, false, registration(50004));
    NetServerAdd(searches, 2, 0, 0, 4, false, registration(50004));
    // Sent from port 50002 while the record names 7200, so the two ports differ as they do behind
    // a router.
    NetServerAdd(searches, 2, 0, 0, 2, false, registration(7200));
    // 496 bytes are 31 whole units and 8 bytes less than the 504 of a server record.
    NetServerAdd(searches, 2, 0, 0, 4, false, std::vector<uint8_t>(496, 3));
    NetServerAdd(searches, 2, 0, 0, 4, false, registration(80));
    NetServerAdd(searches, 18, 0, 0, 4, false, {});
    NetServerAdd(searches, 18, 0, 0, 0, false, {});
    Write("netserver", "searches.bin", searches);
}

// Seeds of the voice server's handler, as the voiceserver target reads them: source (bits 0-1: players at
// 127.0.0.2..4 or a stranger, bits 2-4: port, top bits: clock step), length (uint16), datagram.
void VoiceServerAdd(std::vector<uint8_t>& out, uint8_t source, const std::vector<uint8_t>& datagram)
{
    // Three bytes of head: the source, then the length with its low byte first. VoiceClient uses
    // this function too, since its target has the same head, though it gives the source bits
    // another meaning.
    out.insert(out.end(), {source, uint8_t(datagram.size() & 0xFF), uint8_t(datagram.size() >> 8)});
    out.insert(out.end(), datagram.begin(), datagram.end());
}

void VoiceServer()
{
    using K = qzsysnet_vc::kind;
    std::vector<uint8_t> opus(40, 0x55);
    opus[0] = 0xF8; // one 20 ms frame, mono
    // Holds the frame by reference, so every voice datagram made here carries the bytes as they
    // are when it is called.
    const auto voice = [&opus](uint16_t id, uint32_t sequence)
    { return qzsysnet_vc::Build(K::voice, id, sequence, opus.data(), uint32_t(opus.size())); };
    std::vector<uint8_t> session;
    VoiceServerAdd(session, 0, qzsysnet_vc::BuildHello(1, {"rcVoice8", "one", "alpha"}));
    // 1 | 4 is address 1 with port value 1, and 2 | 8 is address 2 with port value 2. Later
    // datagrams of the same player must repeat the pair, or they would come from another place.
    VoiceServerAdd(session, 1 | 4, qzsysnet_vc::BuildHello(1, {"rcVoice8", "two", "bravo"}));
    VoiceServerAdd(session, 2 | 8, qzsysnet_vc::BuildHello(1, {"rcVoice8", "three", "charlie"}));
    VoiceServerAdd(session, 3, qzsysnet_vc::BuildHello(1, {"rcVoice8", "four", "stranger"}));
    VoiceServerAdd(session, 0, qzsysnet_vc::BuildHello(2, {"wrong", "one", "alpha"}));
    // The last number is the sender's sequence. It goes up by one with each datagram from here on:
    // 2 to 5 for player 1, 2 to 4 for player 2, and 2 and 3 for player 3.
    VoiceServerAdd(session, 0, qzsysnet_vc::Build(K::talk_start, 1, 2));
    VoiceServerAdd(session, 0, voice(1, 3));
    VoiceServerAdd(session, 2 | 8, qzsysnet_vc::BuildMute(K::mute, 3, 2, 1));
    // Falls between player 3's mute and unmute of player 1. The 32 sets the lowest of the top
    // three bits, a clock step of 1.
    VoiceServerAdd(session, 0 | 32, voice(1, 4));
    VoiceServerAdd(session, 1 | 4, voice(2, 2));
    VoiceServerAdd(session, 2 | 8, qzsysnet_vc::BuildMute(K::unmute, 3, 3, 1));
    VoiceServerAdd(session, 0, qzsysnet_vc::Build(K::talk_stop, 1, 5));
    VoiceServerAdd(session, 1 | 4, qzsysnet_vc::Build(K::keep_alive, 2, 3));
    // 224 sets all three top bits, the largest clock step of 7, so the farewell comes after the
    // longest pause the byte can state.
    VoiceServerAdd(session, 1 | 4 | 224, qzsysnet_vc::Build(K::bye, 2, 4));
    Write("voiceserver", "session.bin", session);
}

// Seeds of the voice client's handler, as the voiceclient target reads them: source (bit 0: another address, bit
// 1: another port, bits 2-7: clock step in 0.1 s), length (uint16), datagram.
void VoiceClient()
{
    using K = qzsysnet_vc::kind;
    std::vector<uint8_t> session;
    // The clock step is the source shifted right by two: 4 is 0.1 s, 8 is 0.2 s and 252 is 63
    // steps or 6.3 s. The lowest two bits stay clear for datagrams from the server's own address
    // and port.
    VoiceServerAdd(session, 4, qzsysnet_vc::BuildWelcome(3, 1, 16, "rcsim VoiceChat Server"));
    VoiceServerAdd(session, 0, qzsysnet_vc::BuildRosterEnter(2, 4, "bravo"));
    VoiceServerAdd(session, 1, qzsysnet_vc::BuildRosterEnter(3, 5, "stranger"));
    VoiceServerAdd(session, 0, qzsysnet_vc::Build(K::talk_start, 4, 4));
    // The stop for speaker 4 comes from another port than the start before it.
    VoiceServerAdd(session, 2, qzsysnet_vc::Build(K::talk_stop, 4, 5));
    VoiceServerAdd(session, 0, qzsysnet_vc::BuildRosterLeave(6, 4, "bravo", "leaves"));
    Write("voiceclient", "session.bin", session);
    std::vector<uint8_t> refused;
    VoiceServerAdd(refused, 8, qzsysnet_vc::BuildRefuse(1, qzsysnet_vc::refusal::wrong_password));
    // A welcome that arrives 6.3 s after the refusal.
    VoiceServerAdd(refused, 252, qzsysnet_vc::BuildWelcome(3, 1, 16, "late"));
    Write("voiceclient", "refused.bin", refused);
}

// A recording file of two sampled frames of one aircraft, its record data as the property file's byte list.
void Recordings()
{
    qzmessagepump pump;
    for (int i = 0; i < 2; ++i)
    {
        // The frames are at 5.0 and 5.1 s, which the begin and end times in the file below repeat.
        // More frames, or another step, need a new end time.
        pump.SendTime(qzmessagepump::MakeID(2, qzmessagepump::kTimeRecordNumber), 5.0 + 0.1 * i, 7.0);
        pump.SendVector3(qzmessagepump::MakeID(2, 5), qzvector3d{double(i), 2, 3});
        pump.SendFloat64(qzmessagepump::MakeID(2, 8), 0.5 * i);
    }
    std::string bytes;
    for (uint64_t i = 0; i < pump.GetLength(); ++i)
    {
        // Each byte is written as a decimal number, not as a character, because to_string takes it
        // as an int. The blank after the last number is the same as in the other lists typed here.
        bytes += std::to_string(pump.GetData()[i]) + " ";
    }
    Write("recording", "twoframes.trf",
          Record("model_recording_info", "        <[string8][model_base][trainer]>\n"
                                         "        <[string8][model][trainer]>\n"
                                         "        <[string8][cdate][20240101-120000]>\n"
                                         "        <[float64][record_time_begin][5]>\n"
                                         "        <[float64][record_time_end][5.1]>\n"
                                         "        <[list_uint8][record_data][" +
                                             bytes + "]>\n"));
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: qzfuzz_corpus OUT SOURCE\n");
        return 2;
    }
    // Both folders must be set before the first writer is called, since Seed and Copy build their
    // paths from them.
    g_Out = argv[1];
    g_Source = argv[2];
    qzsysdebug_SetLogFileName(qzstring("/dev/null"));
    qzmodule::InitAll(); // the chunk types the test writer names
    // The writers may run in any order from here on: each makes its own seeds, and none reads what
    // another has written.
    PropertyFiles();
    ModelInformation();
    Definitions();
    ChunkFiles();
    SceneryDefinitions();
    ContestRecords();
    WindFieldMaps();
    ZlibStreams();
    Bitmaps();
    Textures();
    Languages();
    Texts();
    ControllerFiles();
    SimulatorSettings();
    BaseConfiguration();
    ShaderSources();
    Fonts();
    ObjMeshes();
    MeshRecipes();
    TextureRecipes();
    SceneMessages();
    Recordings();
    NetMessages();
    NetReceive();
    NetClient();
    NetServer();
    NetStates();
    NetEvents();
    VoiceClient();
    VoiceServer();
    std::printf("%d seeds written to %s\n", g_Written, g_Out.c_str());
    return 0;
}
