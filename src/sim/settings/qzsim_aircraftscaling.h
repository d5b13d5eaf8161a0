#pragma once

class qzstring;

// The factors an aircraft configuration is loaded with: size and mass within 0.5..2, stall within 0..1.
struct qzsim_scaling
{
    double size = 1.0;
    double mass = 1.0;
    double stall = 1.0;
};

// The aircraft scaling table: one per run, read from configFolder + "aircraft_scaling.qzc" the first time it
// is looked up or stored to, then kept in memory; stores rewrite the whole file. Keys are the model folder
// name, "/" and the configuration name, compared exactly. Render thread.
namespace qzsim
{
// (1, 1, 1) unless an entry has the key; the last such entry counts, clamped (not a number: the lower bound).
qzsim_scaling GetAircraftScaling(const qzstring& key, const qzstring& configFolder);
// Overwrites the first entry with the key and writes the file; without one, appends and writes unless every
// value is within 0.001 of 1.
void SetAircraftScaling(const qzstring& key, const qzsim_scaling& values, const qzstring& configFolder);
// Drops the table, so that the next lookup or store reads the file again (another user folder, tests).
void ForgetAircraftScaling();
} // namespace qzsim
