/*
 * Checks that airfoil_library reads the airfoil blocks of an airfoils.qzd file in file order, and
 * that it does so at most once. The first tests write their definition into a temporary folder and
 * load it through FolderOf, while another reads the data shipped in the source tree. A load
 * attempt marks the library as loaded even when the file is missing, so a test that needs a fresh
 * state makes its own library. The process-wide library is touched only by the last test and keeps
 * its state afterwards.
 */
#include "core/strings/qzstring_path.h"
#include "physics/aero/airfoil.h"
#include "physics/aero/airfoil_library.h"
#include "support/qztest_tempfolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{
// A folder path as the editor passes it: closing separator included.
qzstring_path FolderOf(const std::filesystem::path& folder)
{
    // Load receives a folder, not a file, and the tests put airfoils.qzd directly inside it.
    const std::string text = folder.string() + "/";
    return qzstring_path::ConstructFromChars(text.size(), text.c_str());
}

std::string Narrow(const qzstring& text)
{
    std::string out;
    for (uint64_t i = 0; i < text.GetLength(); ++i)
    {
        // Each character is cut down to one char, which is enough for the plain ASCII names used
        // here.
        out.push_back(static_cast<char>(text.GetData()[i]));
    }
    return out;
}

void WriteFile(const std::filesystem::path& path, const std::string& text)
{
    // Binary mode keeps the line ends as written on every platform. The stream closes when the
    // function returns, so the file is complete before a Load.
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Two airfoils around a block of another class, which the library leaves out.
constexpr const char* kDefinition = R"(<[file][][]
    <[int32][dynamics][0]
        <[string8][object][airfoil]
            <[string8][Name][Thin]>
            <[float64][ClAlpha][5.5]>
            <[float64][Cd0][2.5]>
        >
        <[string8][object][receiver]
            <[string8][Name][Rx]>
        >
        <[string8][object][airfoil]
            <[string8][Name][Thick]>
            <[float64][Cm0][-0.1]>
        >
    >
>
)";
} // namespace

TEST(airfoil_library, KeepsOnlyAirfoilBlocksInFileOrder)
{
    qztest_tempfolder folder("airfoil_library");
    WriteFile(folder.GetPath() / "airfoils.qzd", kDefinition);
    airfoil_library library;
    EXPECT_FALSE(library.IsLoaded());
    EXPECT_TRUE(library.Load(FolderOf(folder.GetPath())));
    EXPECT_TRUE(library.IsLoaded());
    // The count is asserted, not merely expected, because the following lines dereference the
    // entries.
    ASSERT_EQ(library.GetCount(), 2u);
    EXPECT_EQ(Narrow(library.Get(0)->GetName()), "Thin");
    EXPECT_EQ(library.Get(0)->GetCoefficient(airfoil_coefficient::ClAlpha), 5.5);
    // Out of the editing range, but a definition's values are used as they stand.
    EXPECT_EQ(library.Get(0)->GetCoefficient(airfoil_coefficient::Cd0), 2.5);
    // The block for Thin does not set StallRange, so the value is the one a new airfoil starts
    // with.
    EXPECT_EQ(library.Get(0)->GetCoefficient(airfoil_coefficient::StallRange), 0.2);
    EXPECT_EQ(Narrow(library.Get(1)->GetName()), "Thick");
    EXPECT_EQ(library.Get(1)->GetCoefficient(airfoil_coefficient::Cm0), -0.1);
    // An index equal to the count is past the end and yields null.
    EXPECT_EQ(library.Get(2), nullptr);
}

TEST(airfoil_library, LoadsOncePerLibrary)
{
    qztest_tempfolder first("airfoil_library_a");
    qztest_tempfolder second("airfoil_library_b");
    WriteFile(first.GetPath() / "airfoils.qzd", kDefinition);
    WriteFile(second.GetPath() / "airfoils.qzd", kDefinition);
    airfoil_library library;
    EXPECT_TRUE(library.Load(FolderOf(first.GetPath())));
    // False means that this call loaded nothing, not that the library is empty. The same folder is
    // refused just like a different one.
    EXPECT_FALSE(library.Load(FolderOf(first.GetPath())));
    EXPECT_FALSE(library.Load(FolderOf(second.GetPath())));
    // A second read that appended its entries would give 4.
    EXPECT_EQ(library.GetCount(), 2u);
}

TEST(airfoil_library, MissingFileLeavesItEmptyAndLoaded)
{
    qztest_tempfolder folder("airfoil_library_missing");
    airfoil_library library;
    // The result tells success, whereas IsLoaded tells that an attempt was made; here the two
    // differ.
    EXPECT_FALSE(library.Load(FolderOf(folder.GetPath())));
    EXPECT_TRUE(library.IsLoaded());
    EXPECT_EQ(library.GetCount(), 0u);
    // Never reloaded, not even once the file exists.
    WriteFile(folder.GetPath() / "airfoils.qzd", kDefinition);
    EXPECT_FALSE(library.Load(FolderOf(folder.GetPath())));
    EXPECT_EQ(library.GetCount(), 0u);
}

TEST(airfoil_library, ReadsTheShippedLibrary)
{
    // QZ_SOURCE_DIR has to be defined by the build as a string, and the source tree must be
    // present when the test runs.
    const std::filesystem::path data = std::filesystem::path(QZ_SOURCE_DIR) / "data" / "aircraft";
    airfoil_library library;
    ASSERT_TRUE(library.Load(FolderOf(data)));
    ASSERT_GE(library.GetCount(), 3u);

    // The first entry is the built-in default, so the editor selects it for an untouched airfoil.
    const airfoil defaults;
    for (uint32_t i = 0; i < airfoil::kCoefficientCount; ++i)
    {
        const auto index = static_cast<airfoil_coefficient>(i);
        // The tolerance leaves room for values that the data file holds in rounded form.
        EXPECT_NEAR(library.Get(0)->GetCoefficient(index), defaults.GetCoefficient(index), 1e-4);
    }

    for (uint64_t i = 0; i < library.GetCount(); ++i)
    {
        airfoil* entry = library.Get(i);
        SCOPED_TRACE(Narrow(entry->GetName()));
        // Every shipped coefficient already lies in its editing range.
        airfoil clamped;
        clamped.CopyCoefficients(*entry);
        // The clamping runs on a copy, so the library entry stays untouched and an exact
        // comparison shows whether any value was moved.
        clamped.ClampCoefficients();
        for (uint32_t k = 0; k < airfoil::kCoefficientCount; ++k)
        {
            const auto index = static_cast<airfoil_coefficient>(k);
            EXPECT_EQ(clamped.GetCoefficient(index), entry->GetCoefficient(index));
        }
        // Sane sections: positive lift slope at small angles, broadside drag in the flat-plate range.
        const double h = 0.01;
        // A central difference over the angles +h and −h, where a negative second argument is the
        // positive angle. With h = 0.01 rad, a slope above 4 means that the two Cl values differ
        // by more than 0.08.
        const double slope = (entry->GetCoefficients(std::cos(h), -std::sin(h), 11.0, 0.0).Cl -
                              entry->GetCoefficients(std::cos(h), std::sin(h), 11.0, 0.0).Cl) /
                             (2.0 * h);
        EXPECT_GT(slope, 4.0);
        // The direction (0, −1) is flow square to the chord, an angle of 90°.
        const double broadside = entry->GetCoefficients(0.0, -1.0, 11.0, 0.0).Cd;
        EXPECT_GE(broadside, 1.2);
        EXPECT_LE(broadside, 2.0);
    }
}

TEST(airfoil_library, ProcessLibraryIsShared)
{
    EXPECT_EQ(&airfoil_library::GetProcessLibrary(), &airfoil_library::GetProcessLibrary());
    qztest_tempfolder folder("airfoil_library_process");
    // This state lasts until the process ends, so code run later in the same process can no longer
    // load a definition into the shared library. The entry count is not checked, since an earlier
    // load would have settled it.
    airfoil_LoadLibrary(FolderOf(folder.GetPath())); // missing file: empty, but loaded for good
    EXPECT_TRUE(airfoil_library::GetProcessLibrary().IsLoaded());
}
