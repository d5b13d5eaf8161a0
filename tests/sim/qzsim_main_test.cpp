/*
 * Builds the simulation's main object and its composition target against a recording renderer,
 * then checks what they create, in which order, and what is left after release. The renderer's
 * callbacks append to event and list logs and keep the data of the latest mesh and pass, which the
 * tests compare with literal values. Where a test uses the renderer, it is made before the objects
 * that draw with it, because its constructor installs it as the current one and its destructor
 * takes it away after those objects are gone. Lists, hooks, the current renderer and the working
 * folder are shared by the whole process, so tests compare with a count taken before or put the
 * old value back.
 */
#include "core/memory/qzmemory.h"
#include "core/qzlistener.h"
#include "core/strings/qzstring_path.h"
#include "menu/qzpaint.h"
#include "renderer/qzrenderer_fbo.h"
#include "renderer/qzrenderer_state.h"
#include "renderer/qzxglvertexformat.h"
#include "scene/models/qzscenemodel.h"
#include "scene/qzscene.h"
#include "sim/qzsim_main.h"
#include "sim/qzsim_painterhooks_testing.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_nullrenderer.h"
#include "system/qzsoundeffect_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
// The recording renderer with working framebuffers and deferred command lists, logging the order of the
// creations and passes the composition target and the main object ask for.
class simmain_renderer : public qztest_nullrenderer
{
public:
    // The main object and the target are handed no renderer; they find this one through the
    // current pointer, so it has to be set before either is built.
    explicit simmain_renderer(kind rendererKind)
        : qztest_nullrenderer(rendererKind)
    {
        qzrenderer::SetCurrent(this);
    }

    // The pointer goes back to null and not to an earlier renderer, so two of these must not
    // overlap. The live-block test below relies on finding null here.
    ~simmain_renderer() override { qzrenderer::SetCurrent(nullptr); }

    bool gl_FramebufferCreate(void* handle, qzrenderer_framebuffer& framebuffer, int32_t type, bool first,
                              bool second) override
    {
        qztest_nullrenderer::gl_FramebufferCreate(handle, framebuffer, type, first, second);
        // An fbo object without a device behind it, together with the true result, reports the
        // framebuffer as made. The base call's own result is not used.
        framebuffer.fbo = std::make_unique<qzrenderer_fbo>();
        // The text carries name and size, for example "framebuffer scene_2d 40x30", so one
        // comparison of the log checks order and dimensions together.
        events.push_back("framebuffer " + std::string(framebuffer.name.GetData(), framebuffer.name.GetLength()) + " " +
                         std::to_string(framebuffer.width) + "x" + std::to_string(framebuffer.height));
        return true;
    }

    void gl_MeshCreateNonIndexed(void* handle, const qzstring_u8& meshName, qzrenderer_mesh& mesh,
                                 const qzlist<uint8_t>& vertices, const qzxglvertexformat& format,
                                 uint8_t primitive) override
    {
        qztest_nullrenderer::gl_MeshCreateNonIndexed(handle, meshName, mesh, vertices, format, primitive);
        events.push_back("mesh " + std::string(meshName.GetData(), meshName.GetLength()));
        // The vertex list belongs to the caller, so its bytes are copied. A second mesh overwrites
        // the first: only the latest quad can be examined.
        quad_bytes.assign(vertices.data, vertices.data + vertices.GetCount());
        quad_stride = format.stride;
        quad_primitive = primitive;
    }

    bool gl_RenderPassBegin(qzrenderer_state* ctx, qzrenderer_framebuffer* framebuffer, int32_t layer,
                            bool clearColorFlag, bool clearDepth, bool clearStencil, const float clearColor[4],
                            const qzrenderer_rect& viewport, const char* passName) override
    {
        qztest_nullrenderer::gl_RenderPassBegin(ctx, framebuffer, layer, clearColorFlag, clearDepth, clearStencil,
                                                clearColor, viewport, passName);
        events.push_back(std::string("pass ") + passName);
        pass_clears = {clearColorFlag, clearDepth, clearStencil};
        // The colour arrives as a bare pointer to four floats and is copied, since it need not
        // outlive the call.
        pass_colour.assign(clearColor, clearColor + 4);
        pass_viewport = viewport;
        return true;
    }

    void gl_CommandBufferCreateDeferred(void*, const qzstring_u8& name, qzrenderer_commandbuffer& record) override
    {
        // One entry holds both names with a space between them, such as "dcl_vr cb_vr", so a list
        // attached to the wrong record shows up as a wrong string.
        lists.push_back(std::string(name.GetData(), name.GetLength()) + " " +
                        std::string(record.name.GetData(), record.name.GetLength()));
        // The deferred resource marks the record as having a command list; CountLists looks for
        // exactly this pointer.
        record.deferred = std::make_unique<qzrenderer_resource>();
    }

    std::vector<std::string> events;
    std::vector<std::string> lists; // command-list name and record name
    std::vector<uint8_t> quad_bytes;
    uint32_t quad_stride = 0;
    uint8_t quad_primitive = 0;
    std::vector<bool> pass_clears;
    std::vector<float> pass_colour;
    qzrenderer_rect pass_viewport;
};

int CountLists(const qzsim_main& main)
{
    int count = 0;
    for (const qzsim_main::commandbuffer_record& record : main.records)
    {
        // A record without a buffer counts as zero and is not dereferenced.
        count += record.buffer && record.buffer->deferred ? 1 : 0;
    }
    return count;
}
} // namespace

TEST(qzsim_main, OpenGlRecordsHaveNoCommandLists)
{
    simmain_renderer renderer(qzrenderer::kind::opengl);
    qzsim_main main(64, 32);
    EXPECT_TRUE(renderer.lists.empty());
    EXPECT_EQ(CountLists(main), 0);
    for (int32_t i = 0; i < qzsim_main::kRecordCount; ++i)
    {
        // The records exist with their names on OpenGL as well; only the deferred lists inside
        // them are missing. The assertion stops the test before a null buffer can mislead the
        // checks after the loop.
        ASSERT_TRUE(main.records[i].buffer);
        EXPECT_STREQ(main.records[i].name.GetData(), qzsim_main::GetRecordName(i));
    }
    EXPECT_STREQ(qzsim_main::GetRecordName(qzsim_main::kAll), "cb_all");
}

TEST(qzsim_main, RecordingRendererGetsEightCommandListsInCreationOrder)
{
    simmain_renderer renderer(qzrenderer::kind::vulkan);
    qzsim_main main(64, 32);
    // The vector comparison is sensitive to order, so changing the order in which the main object
    // creates its lists fails here even if the same eight are made.
    const std::vector<std::string> expected = {
        "dcl_mmrr cb_mmrr", "dcl_light_cull cb_light_culling", "dcl_scene cb_scene_rendering",
        "dcl_vr cb_vr",     "dcl_cube_maps cb_cube_maps",      "dcl_camera_view cb_camera_view",
        "dcl_2d cb_2d",     "dcl_sm cb_shadow_maps",
    };
    EXPECT_EQ(renderer.lists, expected);
    EXPECT_EQ(CountLists(main), 8);
    // The record for kAll has a buffer but gets no list, which is why it does not appear among the
    // eight names.
    EXPECT_FALSE(main.records[qzsim_main::kAll].buffer->deferred);
}

TEST(qzsim_main, CompositionTargetQuadIsTheFullScreenStrip)
{
    simmain_renderer renderer(qzrenderer::kind::opengl);
    std::unique_ptr<qzscene2d> target = qzscene2d_Create(40, 30);
    ASSERT_TRUE(target);
    const std::vector<std::string> expected = {"framebuffer scene_2d 40x30", "mesh vb_scene2d"};
    EXPECT_EQ(renderer.events, expected);
    // Four vertices of four floats: a clip position, then the same position mapped from -1..1 to
    // 0..1. The corner (-1, 1) gets (0, 1) and (1, -1) gets (1, 0). Sixteen floats of 4 bytes make
    // 64 bytes, which is four strides of 16.
    const float quad[16] = {-1, 1, 0, 1, -1, -1, 0, 0, 1, 1, 1, 1, 1, -1, 1, 0};
    ASSERT_EQ(renderer.quad_bytes.size(), sizeof quad);
    EXPECT_EQ(std::memcmp(renderer.quad_bytes.data(), quad, sizeof quad), 0);
    EXPECT_EQ(renderer.quad_stride, qzscene2d::kQuadStride);
    EXPECT_EQ(renderer.quad_stride, 16u);
    EXPECT_EQ(renderer.quad_primitive, 2); // triangle strip
}

TEST(qzsim_main, BeginPassWithANewSizeRecreatesTheTargetFirst)
{
    simmain_renderer renderer(qzrenderer::kind::opengl);
    std::unique_ptr<qzscene2d> target = qzscene2d_Create(40, 30);
    ASSERT_TRUE(target);
    // Creating the target has already logged a framebuffer and a mesh; without clearing them the
    // expected list would have to begin with the 40x30 pair.
    renderer.events.clear();
    qzrenderer_state state(qzstring_u8("test"));
    const float colour[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    const qzmatrix4d projection = target->BeginPass(&state, 200, 100, colour);

    const std::vector<std::string> expected = {"framebuffer scene_2d 200x100", "mesh vb_scene2d", "pass 2d"};
    EXPECT_EQ(renderer.events, expected);
    // Colour only: the target has no depth or stencil buffer.
    EXPECT_EQ(renderer.pass_clears, (std::vector<bool>{true, false, false}));
    // These four values are exact in binary, so comparing floats for equality is sound here.
    EXPECT_EQ(renderer.pass_colour, (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}));
    EXPECT_EQ(renderer.pass_viewport.width, 200);
    EXPECT_EQ(renderer.pass_viewport.height, 100);
    // The last recorded state is the one in force when BeginPass returns; the assertion keeps
    // back() from being called on an empty vector.
    ASSERT_FALSE(renderer.render_states.empty());
    const qzrenderer_pipelinestate& render = renderer.render_states.back();
    EXPECT_EQ(render.blend.blend_enabled, 0);
    // Overlays in the pixel projection run counter-clockwise on an OpenGL target: nothing is culled.
    EXPECT_EQ(render.cull_mode, 0);
    EXPECT_EQ(render.depth_test_disabled, 1);
    EXPECT_EQ(render.depth_write_disabled, 1);

    // Pixel corners map to the clip corners; the depth range is 2000.
    EXPECT_DOUBLE_EQ(projection.m[0] * 200.0 + projection.m[12], 1.0);
    // Pixel 0 leaves the translation alone, so m[12] is -1. With pixel 200 landing on 1, m[0] has
    // to be 2 / 200 = 0.01, and over the height m[5] is 2 / 100 = 0.02.
    EXPECT_DOUBLE_EQ(projection.m[12], -1.0);
    EXPECT_DOUBLE_EQ(projection.m[5] * 100.0 + projection.m[13], 1.0);
    EXPECT_DOUBLE_EQ(projection.m[13], -1.0);
    // Only the size of the depth scale, 0.001, is fixed; the absolute value leaves its sign open.
    EXPECT_NEAR(std::abs(projection.m[10]), 2.0 / 2000.0, 1e-12);

    // The same size again: no new creation.
    renderer.events.clear();
    // The size was stored by the call before, so 200x100 matches and the pass begins on the
    // existing framebuffer and mesh.
    target->BeginPass(&state, 200, 100, colour);
    EXPECT_EQ(renderer.events, (std::vector<std::string>{"pass 2d"}));
}

TEST(qzsim_main, DataTreeHoldsTheMarkersAndCrashSounds)
{
    // Data files are named relative to the data folder, where the program runs.
    struct data_folder
    {
        data_folder() { std::filesystem::current_path(std::filesystem::path(QZ_SOURCE_DIR) / "data"); }

        ~data_folder() { std::filesystem::current_path(before); }

        // The initialiser of this member runs before the constructor's body, so it holds the
        // folder from before the change, and the destructor can go back to it even when an
        // assertion ends the test early.
        std::filesystem::path before = std::filesystem::current_path();
    } folder;

    simmain_renderer renderer(qzrenderer::kind::opengl);
    qztest_logcapture log;
    {
        // The inner scope ends the main object before the sound files are read, while the data
        // folder is still the working folder.
        qzsim_main main(64, 32);
        // Fonts need the renderer's shaders, which the test renderer does not make.
        EXPECT_EQ(log.Count("mouse_cross_color"), 0) << log.GetText();
        EXPECT_EQ(log.Count("mouse_circle_color"), 0) << log.GetText();
        EXPECT_TRUE(main.mouse_cross);
        EXPECT_TRUE(main.mouse_circle);
    }
    // The crash sounds, read by the sound system under their ".wav" names with the extension replaced.
    for (const char* name : {"sound/crash-ground.tsb", "sound/crash-water.tsb"})
    {
        SCOPED_TRACE(name);
        qzsoundeffect_data record;
        // The record is a fresh one for each name, so data from the first sound cannot make the
        // second pass.
        ASSERT_TRUE(qzsoundeffect_data::LoadFile(qzstring_path::ConstructFromChars(std::strlen(name), name), record));
        // A file that loads but holds next to nothing fails here, which the load's result alone
        // would not tell.
        EXPECT_GT(record.data.GetCount(), 10000u);
    }
}

TEST(qzsim_main, MissingFilesLeaveEmptyMembersWithOneLogLineEach)
{
    simmain_renderer renderer(qzrenderer::kind::opengl);
    qztest_logcapture log;
    // The names are relative, so this test needs a working folder that lacks the files. That is
    // one reason the data tree test has to restore the folder it found.
    qzsim_main main(64, 32);
    EXPECT_EQ(log.Count("failed to load font 'texture/console.tff'"), 1);
    EXPECT_EQ(log.Count("failed to load font 'texture/font.tff'"), 1);
    EXPECT_EQ(log.Count("failed to load font 'texture/fontbig.tff'"), 1);
    EXPECT_EQ(log.Count("mouse_cross_color"), 1);
    EXPECT_EQ(log.Count("mouse_circle_color"), 1);
    // A font that failed to load is still an object, with no glyphs and no texture. Code that
    // draws text can therefore call it without a null check, as the AddTextU8 call below does.
    ASSERT_TRUE(main.font_console);
    EXPECT_TRUE(main.font_console->GetGlyphs().GetCount() == 0);
    EXPECT_FALSE(main.font_console->GetTexture());
    EXPECT_FALSE(main.mouse_cross);
    EXPECT_FALSE(main.mouse_circle);
    EXPECT_EQ(main.sound_crash_ground, nullptr); // no sound system in the test
    EXPECT_EQ(main.sound_crash_water, nullptr);

    // Text through an empty font adds nothing.
    const float white[4] = {1, 1, 1, 1};
    // The glyph vertices are one list reached through a static function, not a list of main's own,
    // so the test compares with the count before the call and not with zero.
    const uint32_t before = static_cast<uint32_t>(qzrenderer_font::GetGlyphVertices().GetCount());
    main.font_normal->AddTextU8(0, 0, 1, qzstring_u8("abc"), white);
    EXPECT_EQ(qzrenderer_font::GetGlyphVertices().GetCount(), before);
    // Members that do not depend on files keep their starting values when loads fail.
    EXPECT_EQ(main.hdr_option, 1);
    EXPECT_EQ(main.split_mode, -1);
}

TEST(qzsim_main, ExtrasListenerJoinsAndLeavesTheListenerList)
{
    simmain_renderer renderer(qzrenderer::kind::opengl);
    // The count is taken before the main object exists, since listeners from elsewhere may already
    // be in the list.
    const uint64_t before = qzlistener::GetList().GetCount();
    qzsim_main main(64, 32);
    ASSERT_TRUE(main.extras_listener);
    EXPECT_EQ(qzlistener::GetList().GetCount(), before + 1);
    main.Release();
    EXPECT_FALSE(main.extras_listener);
    EXPECT_EQ(qzlistener::GetList().GetCount(), before);
}

TEST(qzsim_main, ReleaseRemovesAuxiliaryModelsStillInTheSceneAndResetsAllIds)
{
    simmain_renderer renderer(qzrenderer::kind::opengl);
    // The scene is declared before the main object and so outlives it; the main object's
    // destructor releases once more and still holds this pointer.
    qzscene scene{nullptr};
    qzscenemodel* present = new qzscenemodel(&scene, qzstring_u8("aid"));
    scene.AddSceneModel(present, 0, 0, 0, 0);
    qzsim_main main(64, 32);
    main.scene = &scene;
    main.auxiliary_models[1] = {present, present->id};
    // A null model with an id that the scene does not know: Release has to reset such an entry
    // without finding anything to remove.
    main.auxiliary_models[3] = {nullptr, present->id + 100}; // gone from the scene already
    ASSERT_EQ(scene.models.GetCount(), 1u);
    main.Release();
    EXPECT_EQ(scene.models.GetCount(), 0u);
    for (const qzsim_main::auxiliary_model& auxiliary : main.auxiliary_models)
    {
        // The loop covers the untouched slots too, so -1 and null are the empty state of the whole
        // array and not only of slots 1 and 3.
        EXPECT_EQ(auxiliary.id, -1);
        EXPECT_EQ(auxiliary.model, nullptr);
    }
    EXPECT_FALSE(main.scene_2d);
    EXPECT_FALSE(main.records[0].buffer);
    main.Release(); // twice is harmless
}

// Without a renderer: the test renderers keep every call they record, which the count would include.
TEST(qzsim_main, ReleaseAndRebuildLeavesNoLiveBlocks)
{
    // A renderer left over from another test would record calls and so add blocks to the count.
    ASSERT_EQ(qzrenderer::GetCurrent(), nullptr);
    {
        // One build and teardown before the count lets storage that is set up once and kept fall
        // outside the comparison.
        qzsim_main warm(64, 32);
    }
    const int64_t before = qzmemory_GetLiveBlocks();
    // The second round shows that a main object can be built again after a release, and a loss in
    // either round moves the final count.
    for (int round = 0; round < 2; ++round)
    {
        qzsim_main main(64, 32);
        qzsim_main::SetCurrent(&main);
        EXPECT_EQ(qzsim_main::GetCurrent(), &main);
        main.Release();
    }
    // After the release and the destructor the current pointer is null, so it does not point at
    // the object that has just gone.
    EXPECT_EQ(qzsim_main::GetCurrent(), nullptr);
    EXPECT_EQ(qzmemory_GetLiveBlocks(), before);
}

// The instruments' painter comes after the shaders and before any command list: the display font alone, for "en".
// It goes through the destroy hook that made it, once, however the hooks change meanwhile.
TEST(qzsim_main, MakesTheDisplayFontPainterThroughTheHooksAndFreesItOnce)
{
    simmain_renderer renderer(qzrenderer::kind::vulkan);
    {
        simpainterhooks hooks;
        // The value 99 cannot be mistaken for the expected 0, so the check below also fails when
        // the hook did not run.
        size_t listsBefore = 99;
        hooks.on_create = [&] { listsBefore = renderer.lists.size(); };
        auto main = std::make_unique<qzsim_main>(64, 32);
        qzpaint* painter = main->GetPainter();
        ASSERT_NE(painter, nullptr);
        EXPECT_EQ(hooks.created, std::vector<qzpaint*>{painter});
        ASSERT_EQ(hooks.requests.size(), 1u);
        EXPECT_EQ(hooks.requests[0].language, u"en");
        EXPECT_TRUE(hooks.requests[0].display);
        EXPECT_FALSE(hooks.requests[0].help || hooks.requests[0].hud || hooks.requests[0].segment);
        EXPECT_EQ(painter->GetFontCount(), 1);
        EXPECT_NE(painter->GetCommandList(), nullptr);
        EXPECT_EQ(listsBefore, 0u);
        // No lists when the hook ran and eight after construction: together the two counts prove
        // that the painter came first.
        EXPECT_EQ(renderer.lists.size(), 8u);

        // Empty hooks are installed between creation and release. The painter can still be freed
        // only because the main object kept the destroy hook it was created with.
        qzsim_painterhooks::Set(qzsim_painterhooks());
        main->Release();
        EXPECT_EQ(main->GetPainter(), nullptr);
        EXPECT_EQ(hooks.destroyed, std::vector<qzpaint*>{painter});
        main.reset(); // the destructor releases again
        // A count still at one shows that the first release cleared the painter, so the destructor
        // found nothing to free.
        EXPECT_EQ(hooks.destroyed.size(), 1u);
    }

    // The destructor alone frees it too.
    simpainterhooks hooks;
    auto main = std::make_unique<qzsim_main>(64, 32);
    qzpaint* painter = main->GetPainter();
    ASSERT_NE(painter, nullptr);
    main.reset();
    EXPECT_EQ(hooks.destroyed, std::vector<qzpaint*>{painter});
}

// Without the hooks, or with a maker but nothing to free its painter, there is no painter.
TEST(qzsim_main, WithoutPainterHooksThereIsNoPainter)
{
    simmain_renderer renderer(qzrenderer::kind::opengl);
    // The hooks are global, so the installed set is kept and put back at the end for the tests
    // that follow.
    const qzsim_painterhooks saved = qzsim_painterhooks::Get();
    qzsim_painterhooks::Set(qzsim_painterhooks());
    {
        qzsim_main main(64, 32);
        EXPECT_EQ(main.GetPainter(), nullptr);
        main.Release();
    }
    // A static counter can be used by a lambda without captures, which would not be possible with
    // an ordinary local.
    static int s_Made = 0;
    qzsim_painterhooks makerOnly;
    makerOnly.create = [](const qzstring&, bool, bool, bool, bool) -> qzpaint*
    {
        ++s_Made;
        return nullptr;
    };
    qzsim_painterhooks::Set(makerOnly);
    {
        qzsim_main main(64, 32);
        EXPECT_EQ(main.GetPainter(), nullptr);
    }
    // The maker was not even called: without a destroy hook the main object does not ask for a
    // painter it could not free.
    EXPECT_EQ(s_Made, 0);
    qzsim_painterhooks::Set(saved);
}
