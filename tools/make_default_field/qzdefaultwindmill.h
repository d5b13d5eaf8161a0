#pragma once
#include <string>

class qzchunktext_block;

// The sample windmill of the default field: a fixed tower about 10 m high carrying a windmill rotor of four arms,
// one of them dark so that its turn shows, drawn on the rotor's own pose. Writes data/objects/windmill (definition,
// information, mesh and colour swatches) and the scenery's block that places it, its axis along the "light breeze"
// preset's wind. The same run always writes the same bytes. One thread.
class qzdefaultwindmill
{
public:
    static constexpr const char* kFolder = "windmill"; // under the objects folder; also the geometry's name
    static constexpr const char* kRotor = "Rotor";     // the windmill component

    // Where it stands (scenery coordinates, m) and its heading (degrees about z): its axis along the light breeze,
    // which blows from 250 degrees towards 70 degrees clockwise from north (+y), i.e. 20 degrees from +x.
    static constexpr double kX = 140.0;
    static constexpr double kY = -70.0;
    static constexpr double kHeading = 20.0;

    // The rotor's figures: it settles at DriveFactor × 3 m/s / DragFactor = 2 rad/s in the light breeze, within the
    // time constant Inertia1D / (Area × DragFactor) = 2 s.
    static constexpr double kHubHeight = 10.5; // m
    static constexpr double kArea = 50.0;      // m², 4 m arms
    static constexpr double kDriveFactor = 1.0 / 3.0;
    static constexpr double kDragFactor = 0.5;
    static constexpr double kInertia = 50.0; // kg m²

    // The scenery's object_dynamic block for the windmill.
    static void AddTo(qzchunktext_block& root);

    // objects/windmill/ under the folder; false with the reason.
    static bool Write(const std::string& objectsFolder, std::string& error);
};
