#pragma once
#include <string>

// The GUI art generator: draws the pointer sprites ("menu/mousepointers": twelve shapes, each plain and "_down",
// in 64 × 64 cells centred on the pointer's hot spot) as a 24-bit bitmap with its "_trans.bmp" alpha companion,
// and writes the atlas's region rows as the generated source the GUI loads at start-up. One thread.
namespace qzguiart
{
constexpr int kCell = 64;   // pixels a side of one sprite
constexpr int kShapes = 12; // pointer shapes, in the GUI's order

// Writes mousepointers.bmp and mousepointers_trans.bmp into menuFolder; false when a file cannot be written.
bool WritePointers(const std::string& menuFolder);
// Writes the region-table source to path; false when it cannot be written.
bool WriteRegionSource(const std::string& path);
} // namespace qzguiart
