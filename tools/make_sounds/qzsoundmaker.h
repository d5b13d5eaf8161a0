#pragma once
#include <cstdint>
#include <string>

class qzsoundeffect_data;

// Authoring of sound-effect files: recordings in any format libsndfile reads become one-channel 16-bit
// records, and the wind sounds are synthesised from a seeded generator, so the same seed gives the same
// bytes on every machine. Files are written in the compressed property form. One thread.
class qzsoundmaker
{
public:
    struct wind
    {
        uint32_t seed = 1;
        double seconds = 2.0;  // length of the loop
        double cutoff = 500.0; // Hz, corner of the two-pole low-pass that colours the noise
        uint32_t gusts = 3;    // level swells per loop
        uint32_t rate = 22050; // Hz
        double peak = 0.5;     // of full scale
    };

    // False (with a message on stderr) when the file cannot be read or holds no frames.
    static bool ConvertFile(const std::string& path, qzsoundeffect_data& record);
    static void SynthesizeWind(const wind& settings, qzsoundeffect_data& record);
    static bool SaveFile(const std::string& path, qzsoundeffect_data& record);

    // The two glider sounds, glider.tsb and glider2.tsb, into folder (which must exist).
    static bool WriteGliderSounds(const std::string& folder);
};
