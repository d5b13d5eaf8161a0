#pragma once

// The content every installation ships and falls back on: the aircraft a pilot flies when the chosen one cannot
// be loaded (and the one a fresh user starts with), and the scenery loaded when the chosen one is not found.
// The generators under tools/ write them under these names.
struct qzdefaultcontent
{
    static constexpr char kAircraftFolder[] = "aircraft/"; // holds the aircraft's folder
    static constexpr char kAircraft[] = "trainer40";       // its folder, geometry and definition name
    static constexpr char kScenery[] = "default-field";
};
