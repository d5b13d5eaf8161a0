#pragma once
#include "core/numerics/qzvector3d.h"
#include "core/strings/qzstring.h"

#include <cstdint>

struct qzrenderer_statistics;

// The developer statistics' measurements and their five text lines: the frame rate sampled every 20 frames, the
// simulator's smoothed step, compute and render times, and the counters of the renderer, texture cache and
// allocator. Owned by the front end; render thread.
class rcsim_statistics
{
public:
    static constexpr int32_t kFramesPerSample = 20;
    static constexpr double kSmoothing = 0.95; // weight of the old value

    // What the flight module measures for line 2; the flags tell which parts exist.
    struct sim_values
    {
        double step_time = 0.0; // s, latest
        double compute_time = 0.0;
        double render_time = 0.0;
        int32_t visible_objects = 0;
        int32_t drawn_items = 0;
        int32_t tree_tiles = 0; // tree tiles and plants of the last view that drew trees
        uint32_t trees = 0;
        bool has_viewer = false;
        qzvector3d viewer_position; // m
        qzvector3d viewer_direction;
        bool has_model = false; // the first pilot's model is placed in the scene
        double model_position[2] = {0.0, 0.0};
        bool has_second = false;        // the figures of the last whole second below are measured
        double second_frame_rate = 0.0; // frames per second
        double second_step_time = 0.0;  // s, mean
        double second_compute_time = 0.0;
        double second_render_time = 0.0;
    };

    // The counters line 1 prints, read by the caller.
    struct counters
    {
        uint64_t texture_entries = 0;
        uint64_t texture_bytes = 0;
        int64_t allocations = 0;
        int64_t frees = 0;
        int64_t live_bytes = 0;
    };

    // Counts a frame; the 20th since the last sample sets the rate over the time since that sample (0 at start).
    void CountFrame(double time);

    double GetFrameRate() const { return m_FrameRate; }

    // "fps=" and the rate with two decimals.
    qzstring FormatFrameRate() const;
    static qzstring FormatCounters(const qzrenderer_statistics& renderer, const counters& values);
    // Smooths the three times with the values' latest ones, then formats them with the scene and viewer values.
    qzstring FormatSimulation(const sim_values& values);
    static qzstring FormatScenery(const sim_values& values);
    // The last whole second's frame rate and mean times (ms), as the test switch logs them; "1s=" and a dash
    // before the first second has closed.
    static qzstring FormatSecond(const sim_values& values);

    // Smoothed times, s.
    double GetStepTime() const { return m_StepTime; }

    double GetComputeTime() const { return m_ComputeTime; }

    double GetRenderTime() const { return m_RenderTime; }

private:
    int32_t m_Frames = 0;
    double m_SampleTime = 0.0; // s
    double m_FrameRate = 0.0;  // frames per second
    double m_StepTime = 0.0;   // s, smoothed
    double m_ComputeTime = 0.0;
    double m_RenderTime = 0.0;
};
