/*
 * Checks the program's statistics display at two levels: the text lines built by rcsim_statistics,
 * and what rcsim_frontend::DrawStatistics sends to a renderer. The text tests fill value structs
 * and compare the formatted strings. The drawing tests build an overlay, which makes a recording
 * renderer current, starts a front end in a named module and loads the console font; they then
 * call DrawStatistics and read back the recorded draws, render states and glyph vertices. The
 * module has to be running before the draw, because its name decides how many lines appear.
 */
#include "core/sys/qzsysdebug.h"
#include "renderer/qzrenderer_records.h"
#include "renderer/qzrenderer_resource.h"
#include "shell/qzprogrammodule.h"
#include "shell/qzprogrammodule_registry.h"
#include "shell/rcsim_frontend.h"
#include "shell/rcsim_frontend_services.h"
#include "shell/rcsim_statistics.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_nullsimulator.h"
#include "support/qztest_recordingrenderer.h"
#include "xgl/shaders/qzxglshader_programlist.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
// Narrows character by character to the low byte, which is enough because the expected lines are
// plain ASCII.
std::string ShownText(const qzstring& text)
{
    std::string bytes;
    for (uint64_t i = 0; i < text.GetLength(); ++i)
    {
        bytes.push_back(static_cast<char>(text[i]));
    }
    return bytes;
}

// Programs load (placeholders), and every streamed glyph draw keeps its vertices.
class overlayrenderer : public qztest_recordingrenderer
{
public:
    bool gl_ProgramCreate(const qzstring_u8& name, const qzlist<qzstring_u8>& defines, qzxglshader_programref& program,
                          qzxglshader& shader, bool) override
    {
        // The list arrives const, so a copy is handed on and the caller's defines stay as they
        // were.
        qzlist<qzstring_u8> keyDefines = defines;
        return qzxglshader_CreateProgram(GetKind(), name, keyDefines, program, shader,
                                         [](qzxglshader_program& record)
                                         {
                                             // An empty resource stands where a compiled program
                                             // would be, and returning true reports success, so no
                                             // shader source is needed to get a usable program.
                                             record.backend_program = std::make_unique<qzrenderer_resource>();
                                             return true;
                                         });
    }

    void gl_DrawStreamedIndexedLayout4(qzrenderer_state* ctx, qzxglshader& shader, uint8_t primitive,
                                       const qzlist<uint16_t>& indices,
                                       const qzlist<qzrenderer_vertex4>& vertices) override
    {
        // The base class records the call first, which is what the tests find in draws.
        qztest_recordingrenderer::gl_DrawStreamedIndexedLayout4(ctx, shader, primitive, indices, vertices);
        // The vertices are copied because the font's shared batch is emptied after the draw.
        // assign replaces the earlier contents, so after several draws just the last one is left.
        glyphs.assign(vertices.begin(), vertices.begin() + vertices.GetCount());
    }

    std::vector<qzrenderer_vertex4> glyphs;
};

// Overrides nothing: the drawing tests need a running module for its registered name, not for its
// behaviour.
class emptymodule : public qzprogrammodule
{
};

// A simulator whose last whole second has been measured.
class measuredsimulator : public qztest_nullsimulator
{
public:
    // Sets just the flag and the rate and leaves the other values as the caller passed them. The
    // flag is what brings up the fifth line in the flight module.
    bool GetStatistics(rcsim_statistics::sim_values& values) override
    {
        values.has_second = true;
        values.second_frame_rate = 60.0;
        return true;
    }
};

// Holds the simulator by value, so the pointer it gives out lives as long as the services object,
// which therefore has to outlive the front end using it.
class measuredservices : public rcsim_frontend_services
{
public:
    qzshell_simulator* GetSimulator() override { return &simulator; }

    measuredsimulator simulator;
};

// A front end with the committed console font on a 1280 × 720 screen, in the module named moduleName.
struct overlay
{
    // services: none gives the frame-only front end with the stand-in services.
    explicit overlay(const char* moduleName, rcsim_frontend_services* services = nullptr)
        : owned(services != nullptr ? std::make_unique<rcsim_frontend>(modules, qzstring_u8("en"), false, *services)
                                    : std::make_unique<rcsim_frontend>(modules))
        , frontend(*owned)
    {
        // Registering comes first so that the request below finds the name, and Run then lets the
        // registry act on it. Run gets the same screen as viewport, with 720 / 1280 = 0.5625 as
        // its ratio.
        modules.RegisterModule(qzstring_view::FromCString(moduleName),
                               []() -> qzprogrammodule* { return new emptymodule; });
        modules.Request(qzstring_u8::ConstructFromCString(moduleName));
        modules.Run(0.0, 0.0, 1280, 720, 0.5625f);
        // The mesh type comes with the renderer's mesh work; the recording renderer never looks inside it.
        frontend.SetLogStripMesh(reinterpret_cast<qzrenderer_mesh*>(meshStorage));
        // Built from the source folder, so the font is found whatever the working directory is.
        const std::string path = std::string(QZ_SOURCE_DIR) + "/data/texture/console.tff";
        // The result is stored because a fatal GoogleTest assertion can't be used in a
        // constructor; each test asserts loaded before it goes on.
        loaded = frontend.LoadConsoleFont(viewport, qzstring_path::ConstructFromChars(path.size(), path.c_str()));
    }

    // Glyph rows (distinct base lines) of the last glyph draw.
    std::set<float> Rows() const
    {
        std::set<float> rows;
        // A glyph has four vertices, and the second of them lies on the base line. Glyphs of one
        // line share exactly the same y, so the set holds one value per line; without glyphs it
        // stays empty.
        for (size_t i = 1; i < renderer.glyphs.size(); i += 4)
        {
            rows.insert(renderer.glyphs[i].position[1]);
        }
        return rows;
    }

    // Members are built in this order: the renderer is made current before the front end exists,
    // and the registry is there before the front end that refers to it. Destruction runs the other
    // way, so keep the order.
    overlayrenderer renderer;
    qztest_currentrenderer current{&renderer};
    qzprogrammodule_registry modules;
    std::unique_ptr<rcsim_frontend> owned;
    rcsim_frontend& frontend;
    qzrenderer_rect viewport = {0, 0, 1280, 720, 0.5625f};
    alignas(16) unsigned char meshStorage[256] = {};
    bool loaded = false;
};
} // namespace

TEST(rcsim_statistics, FrameRateIsSampledEveryTwentyFramesFromThePreviousSample)
{
    rcsim_statistics statistics;
    // Nineteen calls are one short of a sample, so the rate keeps its initial 0.
    for (int32_t frame = 1; frame < 20; ++frame)
    {
        statistics.CountFrame(1.0);
    }
    EXPECT_EQ(statistics.GetFrameRate(), 0.0);
    statistics.CountFrame(2.0); // 20 frames since the start (time 0)
    EXPECT_DOUBLE_EQ(statistics.GetFrameRate(), 10.0);
    for (int32_t frame = 0; frame < 20; ++frame)
    {
        // Twenty more frames end at 2.5, and the previous sample was at 2.0: 20 / 0.5 = 40.
        statistics.CountFrame(2.5);
    }
    EXPECT_DOUBLE_EQ(statistics.GetFrameRate(), 40.0);
    EXPECT_EQ(ShownText(statistics.FormatFrameRate()), "fps=40.00");
}

TEST(rcsim_statistics, CounterLineHasItsLabelsPaddingAndMegabytes)
{
    qzrenderer_statistics renderer;
    renderer.memory_blocks = 3;
    renderer.memory_allocations = 7;
    // The extra 12345 bytes show that memory is given in whole megabytes, rounded down: 5 MB here,
    // and 2 MB for the textures below.
    renderer.memory_bytes = (uint64_t(5) << 20) + 12345;
    renderer.pipelines = 11;
    renderer.pipeline_layouts = 12;
    renderer.descriptor_sets = 13;
    renderer.render_commands = 14;
    renderer.buffer_descriptor_sets = 15;
    renderer.draw_calls = 16;
    rcsim_statistics::counters values;
    values.texture_entries = 4;
    values.texture_bytes = (uint64_t(2) << 20) + 5;
    values.allocations = 1000;
    values.frees = 400;
    values.live_bytes = int64_t(7) << 20;
    // dmem is the difference of the two counts, 1000 - 400 = 600. The number of allocations is
    // filled with zeros to three digits and the texture count to two.
    EXPECT_EQ(ShownText(rcsim_statistics::FormatCounters(renderer, values)),
              "memb=3  mema=007  memt=5MB  pl=11  pll=12  ds=13  rc=14  bds=15  tmc=16  texture=04  texmem=2MB  "
              "new=1000  del=400  dmem=600  mem=7MB");
    // The padding is a minimum width, so longer numbers must come out whole. The space in the
    // searched text proves that no digit follows.
    values.texture_entries = 123;
    renderer.memory_allocations = 1234;
    const std::string wide = ShownText(rcsim_statistics::FormatCounters(renderer, values));
    EXPECT_NE(wide.find("mema=1234 "), std::string::npos);
    EXPECT_NE(wide.find("texture=123 "), std::string::npos);
}

TEST(rcsim_statistics, SimulationLineSmoothsTimesAndShowsMissingPartsAsDashes)
{
    rcsim_statistics statistics;
    rcsim_statistics::sim_values values;
    values.step_time = 0.020;
    values.compute_time = 0.040;
    values.render_time = 0.100;
    values.visible_objects = 12;
    values.drawn_items = 345;
    // Times are shown in milliseconds, and a new one counts for a twentieth, starting from 0: 20
    // ms * 0.05 = 1.00.
    EXPECT_EQ(ShownText(statistics.FormatSimulation(values)),
              "tsync=1.00  tcompute=2.00  trender=5.00  vis=12/345  vpos= -  vx= -  ap= - -");
    values.has_viewer = true;
    values.viewer_position = {1.0, -2.0, 30.5};
    values.viewer_direction = {3.0, 4.0, 9.0};
    values.has_model = true;
    values.model_position[0] = 1.2344;
    values.model_position[1] = -5.6786;
    // The second call builds on the first: 1.00 * 0.95 + 20 * 0.05 = 1.95. The direction is
    // reduced to its horizontal part and scaled to length 1, so (3, 4) gives 0.600 and 0.800 and
    // the 9 has no influence.
    EXPECT_EQ(ShownText(statistics.FormatSimulation(values)),
              "tsync=1.95  tcompute=3.90  trender=9.75  vis=12/345  vpos= 1.00 -2.00 30.50  vx= 0.600 0.800  "
              "ap= 1.234 -5.679");
    EXPECT_EQ(ShownText(rcsim_statistics::FormatScenery(values)), "tiles=0  trees=0");
    values.tree_tiles = 3;
    values.trees = 1250;
    EXPECT_EQ(ShownText(rcsim_statistics::FormatScenery(values)), "tiles=3  trees=1250");
}

// The last whole second's figures are shown as measured, not smoothed.
TEST(rcsim_statistics, SecondLineShowsTheLastSecondsFiguresOrADash)
{
    rcsim_statistics::sim_values values;
    EXPECT_EQ(ShownText(rcsim_statistics::FormatSecond(values)), "1s= -");
    values.has_second = true;
    values.second_frame_rate = 36.04;
    values.second_step_time = 0.00125;
    values.second_compute_time = 0.0031;
    values.second_render_time = 0.02449;
    // Seconds become milliseconds with two decimals, 0.00125 to 1.25, while the rate keeps one
    // decimal, 36.04 to 36.0.
    EXPECT_EQ(ShownText(rcsim_statistics::FormatSecond(values)),
              "1s=  fps=36.0  tsync=1.25  tcompute=3.10  trender=24.49");
}

TEST(rcsim_frontend, StatisticsOverlayDrawsNothingWithBothSwitchesOffOrWithoutItsFont)
{
    overlay o("menu");
    ASSERT_TRUE(o.loaded);
    EXPECT_EQ(o.renderer.meshes_created, std::vector<std::string>{"do_vb"});
    // Forty frames would be enough for two samples if they were counted while both switches are
    // off.
    for (int32_t frame = 0; frame < 40; ++frame)
    {
        o.frontend.DrawStatistics(nullptr, 1.0 + frame, false, false, o.viewport);
    }
    EXPECT_TRUE(o.renderer.draws.empty());
    EXPECT_TRUE(o.renderer.render_states.empty());
    // The counter stood still: twenty frames with the switch on sample from time 0.
    for (int32_t frame = 0; frame < 20; ++frame)
    {
        o.frontend.DrawStatistics(nullptr, 4.0, true, false, o.viewport);
    }
    // 20 frames / 4.0 s = 5. Had the forty frames counted, the last sample would have been at time
    // 40 and the result would differ.
    EXPECT_DOUBLE_EQ(o.frontend.GetStatistics().GetFrameRate(), 5.0);

    rcsim_frontend unloaded(o.modules);
    const qztest_logcapture log;
    EXPECT_FALSE(unloaded.LoadConsoleFont(o.viewport, "missing/console.tff"));
    // Both front ends draw through the same renderer, so the record is emptied before the second
    // one is tried.
    o.renderer.draws.clear();
    unloaded.DrawStatistics(nullptr, 1.0, true, true, o.viewport);
    EXPECT_TRUE(o.renderer.draws.empty());
}

TEST(rcsim_frontend, LogStripAndItsLinesFromTheTopInRed)
{
    overlay o("menu");
    ASSERT_TRUE(o.loaded);
    const qzlist<uint8_t>& strip = o.frontend.GetLogStripVertices();
    // Four corners of six floats, 4 * 6 * 4 = 96 bytes.
    ASSERT_EQ(strip.GetCount(), 4u * 24);
    const float* corners = reinterpret_cast<const float*>(&strip[0]);
    // The strip is twenty text lines high; a font height of 16, for example, would put its lower
    // edge at 720 - 320 = 400.
    const float bottom = 720.0f - 20.0f * float(o.frontend.GetConsoleFont().height);
    const float expected[4][6] = {
        {0, 720, 1, 1, 1, 0.8f}, {0, bottom, 1, 1, 1, 0.8f}, {1280, 720, 1, 1, 1, 0.8f}, {1280, bottom, 1, 1, 1, 0.8f}};
    for (int32_t i = 0; i < 24; ++i)
    {
        // Six floats belong to a corner: i = 13 is corner 2, component 1, the 720 of the upper
        // right corner.
        EXPECT_EQ(corners[i], expected[i / 6][i % 6]) << i;
    }

    // A log with three lines since the buffer was emptied.
    const qztest_logcapture log;
    qzsysdebug::Debug(false, "test", "first\n");
    qzsysdebug::Debug(false, "test", "second\n");
    qzsysdebug::Debug(false, "test", "third\n");
    o.frontend.DrawStatistics(nullptr, 1.0, false, true, o.viewport);
    // The strip has to be drawn before the text, or it would cover the lines.
    ASSERT_EQ(o.renderer.draws.size(), 2u);
    EXPECT_EQ(o.renderer.draws[0].call, "gl_DrawMesh");
    EXPECT_EQ(o.renderer.draws[0].shader_name, "simple_vcolor");
    EXPECT_EQ(o.renderer.draws[1].call, "gl_DrawStreamedIndexedLayout4");
    EXPECT_EQ(o.renderer.draws[1].shader_name, "font");
    ASSERT_EQ(o.renderer.render_states.size(), 1u);
    EXPECT_EQ(o.renderer.render_states[0].blend.blend_enabled, 1);
    EXPECT_EQ(o.renderer.render_states[0].blend.destination_color, 7);
    EXPECT_EQ(o.renderer.render_states[0].depth_test_disabled, 1);

    const float h = float(o.frontend.GetConsoleFont().height);
    const std::set<float> rows = o.Rows();
    // Three messages give three base lines, h apart, the highest one line height below the top
    // edge.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(*rows.rbegin(), 720.0f - h);
    EXPECT_EQ(*rows.begin(), 720.0f - 3.0f * h);
    for (const qzrenderer_vertex4& vertex : o.renderer.glyphs)
    {
        EXPECT_EQ(vertex.attribute2[0], 255);
        EXPECT_EQ(vertex.attribute2[1], 0);
    }
    // The batch is emptied after its draw.
    EXPECT_EQ(qzrenderer_font::GetGlyphVertices().GetCount(), 0u);
}

TEST(rcsim_frontend, DeveloperStatisticsHaveTwoLinesOutsideTheFlightModuleAndFourInIt)
{
    for (const auto& [module, lines] : {std::pair<const char*, size_t>{"menu", 2}, {"sim", 4}})
    {
        SCOPED_TRACE(module);
        // A new overlay for each module, so neither draws nor frame counts carry over.
        overlay o(module);
        ASSERT_TRUE(o.loaded);
        o.frontend.DrawStatistics(nullptr, 1.0, true, false, o.viewport);
        // All the lines go out in one glyph draw, and no strip is drawn while the log switch is
        // off.
        ASSERT_EQ(o.renderer.draws.size(), 1u);
        const std::set<float> rows = o.Rows();
        EXPECT_EQ(rows.size(), lines);
        // The lowest base line is at 0: these lines stand at the bottom of the screen, while the
        // log hangs from the top.
        EXPECT_EQ(*rows.begin(), 0.0f);
    }
}

// Once the program's simulator has measured a whole second, the flight module shows its figures in a fifth line.
TEST(rcsim_frontend, DeveloperStatisticsAddTheSimulatorsLastSecond)
{
    // Declared before the overlay so that it is destroyed after the front end that refers to it.
    measuredservices services;
    overlay o("sim", &services);
    ASSERT_TRUE(o.loaded);
    o.frontend.DrawStatistics(nullptr, 1.0, true, false, o.viewport);
    ASSERT_EQ(o.renderer.draws.size(), 1u);
    EXPECT_EQ(o.Rows().size(), 5u);
}
