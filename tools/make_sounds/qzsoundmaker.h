#pragma once
#include <cstdint>
#include <string>
#include <vector>

class qzsoundeffect_data;

// Authoring of sound-effect files: recordings in any format libsndfile reads become one-channel 16-bit
// records, and the wind, crash, engine and contest sounds are synthesised from a seeded generator, so the same
// seed gives the same bytes on every machine. Files are written in the compressed property form. One thread.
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

    // A hit: a low thump whose pitch sinks, a band of noise, and short bits after it (debris clicks, or rising
    // bubbles when bit_hz is set), each part peaking at its level before the whole is brought to peak. It fades
    // in over the attack and out over its last 50 ms, so it starts and ends without a click.
    struct impact
    {
        uint32_t seed = 1;
        double seconds = 1.0;
        uint32_t rate = 22050;      // Hz
        double attack = 0.003;      // s
        double thump_hz = 60.0;     // Hz at the hit, falling towards half of it
        double thump_decay = 0.12;  // s, time to fall to 1/e
        double thump_level = 1.0;   // of the mix
        double noise_low = 200.0;   // Hz, corner of the one-pole high-pass
        double noise_high = 2500.0; // Hz, corner of the two-pole low-pass
        double noise_decay = 0.2;   // s
        double noise_level = 0.8;
        uint32_t bits = 12;       // after the hit, started at random over the spread
        double bits_spread = 0.5; // s
        double bit_hz = 0.0;      // 0: noise clicks; else bubbles rising from about this pitch to twice it
        double bit_decay = 0.015; // s
        double bit_level = 0.3;
        double peak = 0.9; // of full scale
    };

    // One loopable layer of an engine recorded at a steady speed: harmonics of the shaft's turning frequency (the
    // propeller's blade pass, a motor's whine, a piston's firing) over a band of noise. The turning frequency is
    // rounded to a whole number of cycles in the loop, so the loop has no seam; the noise's seam is cross-faded.
    struct engine
    {
        static constexpr int kMaxHarmonics = 16;

        uint32_t seed = 1;
        double seconds = 1.0;
        uint32_t rate = 22050;         // Hz
        double rpm = 3000.0;           // the speed the layer is heard at when played at pitch 1
        uint32_t harmonics = 0;        // entries used below
        uint32_t order[kMaxHarmonics]; // multiples of the turning frequency
        double level[kMaxHarmonics];   // of the mix
        double noise_cutoff = 2000.0;  // Hz, two-pole low-pass
        double noise_level = 0.2;      // of the mix, before normalising
        double roughness = 0.0;        // 0..1: depth of a fast level flutter, once a turn
        double peak = 0.7;             // of full scale
    };

    // One note of a cue: a tone of a few harmonics, the h-th at 1/h^rolloff, that glides from hz to end_hz over
    // its length. It rises over the attack, then holds or decays, and fades out over its last 20 ms.
    struct tone
    {
        double start = 0.0;    // s into the cue
        double seconds = 0.2;  // s
        double hz = 440.0;     // Hz at the start
        double end_hz = 0.0;   // Hz at the end, reached along an exponential glide; 0 holds hz
        double level = 1.0;    // of the mix
        double attack = 0.005; // s
        double decay = 0.0;    // s, time to fall to 1/e after the attack; 0 holds the level
        uint32_t partials = 1; // harmonics
        double rolloff = 1.0;  // see above
    };

    // A short signal sound of the contests: notes over an optional band of noise (one-pole high-pass, two-pole
    // low-pass, both corners moving by noise_sweep over the cue). Without claps the noise swells once and dies
    // away, a whoosh; with claps it is struck that many times at random, each strike dying over clap_decay, under
    // a crowd level that rises at once and fades over the last 40 % (applause). The whole fades in over 2 ms and
    // out over 20 ms, so it starts and ends without a click.
    struct cue
    {
        static constexpr int kMaxTones = 8;

        uint32_t seed = 1;
        double seconds = 0.5;
        uint32_t rate = 22050; // Hz
        uint32_t tones = 0;    // entries used below
        tone tone_list[kMaxTones];
        double noise_level = 0.0;   // of the mix; 0: no noise
        double noise_low = 300.0;   // Hz
        double noise_high = 3000.0; // Hz
        double noise_sweep = 1.0;   // factor on both corners at the end
        uint32_t claps = 0;
        double clap_decay = 0.012; // s
        double peak = 0.7;         // of full scale
    };

    // False (with a message on stderr) when the file cannot be read or holds no frames.
    static bool ConvertFile(const std::string& path, qzsoundeffect_data& record);
    static void SynthesizeWind(const wind& settings, qzsoundeffect_data& record);
    static void SynthesizeImpact(const impact& settings, qzsoundeffect_data& record);
    static void SynthesizeEngine(const engine& settings, qzsoundeffect_data& record);
    static void SynthesizeCue(const cue& settings, qzsoundeffect_data& record);
    static bool SaveFile(const std::string& path, qzsoundeffect_data& record);

    // The two glider sounds, glider.tsb and glider2.tsb, into folder (which must exist).
    static bool WriteGliderSounds(const std::string& folder);
    // The crash sounds the simulator plays, crash-ground.tsb and crash-water.tsb, into folder.
    static bool WriteCrashSounds(const std::string& folder);
    // The engine layers the sample aircraft's engine sounds blend, into folder: motor-low, motor-mid and motor-high
    // (an electric motor and its propeller), glow-low, glow-mid and glow-high (a small two-stroke) and turbine-low,
    // turbine-mid and turbine-high (the jet's model turbine), each .tsb.
    static bool WriteEngineSounds(const std::string& folder);
    // The contests' signal sounds, kContestSounds each with ".tsb", into folder.
    static bool WriteContestSounds(const std::string& folder);
    // The variometer's four looping tones, kVarioSounds each with ".tsb", into folder: climb (short high beeps,
    // which the variometer speeds up and raises as the climb grows), sink (a low, slowly pulsing tone), hold (a soft
    // tick once a second) and the strong-sink warning (fast, shrill beeps).
    static bool WriteVarioSounds(const std::string& folder);

    // The background tune that a fresh install plays: a short melody over a bass, mono, at rate Hz.
    static void SynthesizeTune(uint32_t rate, std::vector<float>& samples);
    // The tune as kTuneName, an MP3 file, into folder (data/music).
    static bool WriteMusic(const std::string& folder);

    static constexpr const char* kTuneName = "rcsim_tune.mp3";
    static constexpr uint32_t kTuneRate = 22050; // Hz

    static constexpr const char* kContestSounds[] = {
        "contest_ready",   "contest_timing_started", "contest_success",    "contest_penalty",
        "contest_warning", "contest_fail",           "contest_last_10sec", "contest_applause",
        "contest_respawn", "contest_ready_for_turn", "contest_finished"};

    static constexpr const char* kVarioSounds[] = {"vario_ascent", "vario_descent", "vario_hold", "vario_warning"};

    // The speeds (rpm) the three layers of each engine are made at, low to high.
    static constexpr double kMotorLayerRpm[3] = {2500.0, 5500.0, 8500.0};
    static constexpr double kGlowLayerRpm[3] = {3000.0, 8000.0, 13000.0};
    // The turbine's layers are made at speeds of its high-pressure spool, as the jet's engine sound reads it.
    static constexpr double kTurbineLayerRpm[3] = {12000.0, 21000.0, 30000.0};
    static constexpr uint32_t kTurbineWhineOrder = 6; // compressor blade passes a turn, the loudest line
};
