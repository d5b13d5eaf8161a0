/*
 * Turns frame times and counters into the text lines of the developer statistics. CountFrame feeds
 * the rate that FormatFrameRate prints. FormatSimulation updates the three smoothed times before
 * printing them, so it changes state and should run once per new measurement. The remaining
 * formatters are static and depend only on their arguments.
 */
#include "shell/rcsim_statistics.h"

#include "renderer/qzrenderer_records.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace
{
__attribute__((format(printf, 1, 2))) qzstring Format(const char* format, ...)
{
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    const int written = std::vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    // vsnprintf returns the length the whole text would need, or a negative value on error. The
    // cap of 511 keeps the copy inside the buffer when the text was cut; an error gives an empty
    // string.
    const uint64_t length = written < 0 ? 0 : std::min<uint64_t>(uint64_t(written), sizeof(text) - 1);
    return qzstring::ConstructFromChars(length, text);
}

double Smooth(double old, double latest)
{
    // With the weight 0.95, an old value of 10 ms and a latest one of 20 ms give 9.5 + 1 = 10.5
    // ms.
    return rcsim_statistics::kSmoothing * old + (1.0 - rcsim_statistics::kSmoothing) * latest;
}

constexpr int64_t kMegabyte = int64_t(1) << 20;
} // namespace

void rcsim_statistics::CountFrame(double time)
{
    ++m_Frames;
    if (m_Frames < kFramesPerSample)
    {
        return;
    }
    const double span = time - m_SampleTime;
    // Twenty frames in no time (a stalled clock) has no rate; the old one stays.
    if (span > 0.0)
    {
        // For example, 20 frames in 0.4 s give 50 frames per second.
        m_FrameRate = double(kFramesPerSample) / span;
    }
    // Moves on even when the span was not positive, so after a clock jump the next sample is
    // measured from the new time.
    m_SampleTime = time;
    m_Frames = 0;
}

qzstring rcsim_statistics::FormatFrameRate() const
{
    return Format("fps=%.2f", m_FrameRate);
}

qzstring rcsim_statistics::FormatCounters(const qzrenderer_statistics& renderer, const counters& values)
{
    // The arguments must keep the order and widths of the format. Byte counts are cut to whole
    // megabytes, so 3000000 bytes print as 2MB; dmem is allocations minus frees.
    return Format("memb=%d  mema=%03d  memt=%" PRIu64 "MB  pl=%d  pll=%" PRIu64
                  "  ds=%d  rc=%d  bds=%d  tmc=%d  texture=%02" PRIu64 "  texmem=%" PRIu64 "MB  new=%" PRId64
                  "  del=%" PRId64 "  dmem=%" PRId64 "  mem=%" PRId64 "MB",
                  renderer.memory_blocks, renderer.memory_allocations, renderer.memory_bytes >> 20, renderer.pipelines,
                  renderer.pipeline_layouts, renderer.descriptor_sets, renderer.render_commands,
                  renderer.buffer_descriptor_sets, renderer.draw_calls, values.texture_entries,
                  values.texture_bytes >> 20, values.allocations, values.frees, values.allocations - values.frees,
                  values.live_bytes / kMegabyte);
}

qzstring rcsim_statistics::FormatSimulation(const sim_values& values)
{
    // The smoothed times start at zero, so they climb over many calls: a steady 20 ms shows as 1
    // ms after the first.
    m_StepTime = Smooth(m_StepTime, values.step_time);
    m_ComputeTime = Smooth(m_ComputeTime, values.compute_time);
    m_RenderTime = Smooth(m_RenderTime, values.render_time);
    char viewer[160] = "  vpos= -  vx= -";
    if (values.has_viewer)
    {
        const double x = values.viewer_direction.x;
        const double y = values.viewer_direction.y;
        // Only the horizontal part is normalised: a direction with x = 3 and y = 4 prints 0.600
        // 0.800 whatever its z.
        const double length = std::sqrt(x * x + y * y);
        // Looking straight up or down has no direction in the plane.
        const double nx = length > 0.0 ? x / length : 0.0;
        const double ny = length > 0.0 ? y / length : 0.0;
        std::snprintf(viewer, sizeof(viewer), "  vpos= %.2f %.2f %.2f  vx= %.3f %.3f", values.viewer_position.x,
                      values.viewer_position.y, values.viewer_position.z, nx, ny);
    }
    char model[96] = "  ap= - -";
    if (values.has_model)
    {
        std::snprintf(model, sizeof(model), "  ap= %.3f %.3f", values.model_position[0], values.model_position[1]);
    }
    return Format("tsync=%.2f  tcompute=%.2f  trender=%.2f  vis=%d/%d%s%s", m_StepTime * 1000.0, m_ComputeTime * 1000.0,
                  m_RenderTime * 1000.0, values.visible_objects, values.drawn_items, viewer, model);
}

qzstring rcsim_statistics::FormatScenery(const sim_values& values)
{
    return Format("tiles=%d  trees=%u", values.tree_tiles, values.trees);
}

qzstring rcsim_statistics::FormatSecond(const sim_values& values)
{
    if (!values.has_second)
    {
        return Format("1s= -");
    }
    return Format("1s=  fps=%.1f  tsync=%.2f  tcompute=%.2f  trender=%.2f", values.second_frame_rate,
                  values.second_step_time * 1000.0, values.second_compute_time * 1000.0,
                  values.second_render_time * 1000.0);
}
