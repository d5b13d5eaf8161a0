#pragma once
#include "renderer/qzrenderer_query.h"
#include "renderer/qzrenderer_state.h"
#include "scene/lights/qzscene_pointlight.h"
#include "scene/qzscene_materialtexturestesting.h"
#include "scene/qzscene_skytesting.h"
#include "support/qztest_tempfolder.h"

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

// Helpers of the point-light tests: a query whose answers the test scripts, a renderer that makes them, and a
// working folder holding the committed point-light data. Tests only.
namespace qzscene_pointlighttesting
{
// Pending from its end until the test lets the next poll answer.
class scriptedquery : public qzrenderer_query
{
public:
    poll PollResult(uint64_t& samples) override
    {
        ++polls;
        samples = 0;
        if (!pending)
        {
            return poll::not_ended;
        }
        if (!answered)
        {
            return poll::not_yet;
        }
        samples = passed;
        pending = false;
        answered = false;
        return poll::ready;
    }

    bool IsPending() const override { return pending; }

    // The next poll delivers this many samples.
    void Answer(uint64_t samples)
    {
        answered = true;
        passed = samples;
    }

    bool pending = false;
    bool answered = false;
    uint64_t passed = 0;
    int polls = 0;
};

// The sky test renderer (programs build, meshes kept) making scripted queries that turn pending when ended.
class lightrenderer : public qzscene_skyrenderer
{
public:
    bool gl_QueryCreate(std::unique_ptr<qzrenderer_resource>& query) override
    {
        qzscene_skyrenderer::gl_QueryCreate(query);
        if (refuse_query)
        {
            return false;
        }
        query = std::make_unique<scriptedquery>();
        return true;
    }

    void gl_QueryEnd(qzrenderer_state* ctx, qzrenderer_resource& query) override
    {
        qzscene_skyrenderer::gl_QueryEnd(ctx, query);
        if (auto* scripted = dynamic_cast<scriptedquery*>(&query))
        {
            scripted->pending = true;
        }
    }

    bool refuse_query = false;
};

// Copies a committed file of data/ into the folder, folders made.
inline void CopyData(const std::string& relative, const std::filesystem::path& folder)
{
    std::error_code error;
    std::filesystem::create_directories((folder / relative).parent_path(), error);
    std::filesystem::copy_file(std::filesystem::path(QZ_SOURCE_DIR) / "data" / relative, folder / relative,
                               std::filesystem::copy_options::overwrite_existing, error);
}

// A working folder with the point lights' texture (unless left out) and sphere, the light renderer current.
struct lightsetup
{
    explicit lightsetup(bool texture = true, bool sphere = true)
        : folder("qzscene_pointlight_test")
    {
        if (texture)
        {
            CopyData("objects/pointlight/pointlight_color.bmp", folder.GetPath());
        }
        if (sphere)
        {
            CopyData("objects/pointlight/pointlight_sphere.qzb", folder.GetPath());
        }
    }

    qzscene_pointlight MakeLight(int32_t id) { return qzscene_pointlight(id, nullptr); }

    qztest_tempfolder folder;
    qzscene_materialtexturestesting::workingfolder here{folder.GetPath()};
    lightrenderer renderer;
    qztest_currentrenderer current{&renderer};
    qzrenderer_state ctx{qzstring_u8("global")};
};
} // namespace qzscene_pointlighttesting
