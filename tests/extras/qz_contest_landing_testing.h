#pragma once
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_path.h"
#include "extras/qz_autopilot.h"
#include "extras/qz_contest_landing.h"
#include "extras/qz_contest_spotlanding.h"
#include "extras/qz_extras_base.h"
#include "extras/qz_extras_scorepanel.h"
#include "extras/qz_scenery_extras.h"
#include "extras/qz_scenery_landingpad.h"
#include "file/qzfile.h"
#include "gui/base/qzgui_state.h"
#include "gui/base/qzguitext.h"
#include "sim/qzsim_fakemodel.h"
#include "sim/qzsim_players.h"
#include "sim/qzsimplayer.h"
#include "sim/settings/qzsettings_simulator.h"
#include "sim/settings/qzsim_settings.h"
#include "support/qztest_clock.h"
#include "support/qztest_extrasgui.h"
#include "support/qztest_flatground.h"
#include "support/qztest_flightscript.h"
#include "support/qztest_gui.h"
#include "support/qztest_namedcontroller.h"
#include "support/qztest_scriptedpilot.h"
#include "support/qztest_soundrecorder.h"
#include "support/qztest_tempfolder.h"
#include "support/qztest_transcript.h"
#include "xgl/textures/qzrenderer_font.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

// A spot-landing pad along +y at the origin, a second one 60 m north of it and an autorotation pad 100 m east, as a
// scenery file lists them.
inline const char kLandingTestPads[] = R"(<[file][][]
    <[string8][spot_landing][Strip]
        <[qzvector3d][landing_pivot][0 0 0]>
        <[qzvector3d][landing_direction][0 1 0]>
        <[float64][landing_range][5]>
        <[float64][landing_width][5]>
        <[float64][available_time][30]>
        <[string8][landing_mode][linear]>
        <[qzvector3d][viewer_position][-20 0 1.7]>
        <[int32][penalty_for_damage][100]>
        <[float64][required_height][3]>
    >
    <[string8][spot_landing][Grass]
        <[qzvector3d][landing_pivot][0 60 0]>
        <[qzvector3d][landing_direction][1 0 0]>
        <[string8][landing_mode][onesided]>
    >
    <[string8][autorot_landing][Circle]
        <[qzvector3d][landing_pivot][100 0 0]>
        <[qzvector3d][landing_direction][0 1 0]>
        <[float64][landing_range][5]>
        <[float64][available_time][60]>
        <[qzvector3d][viewer_position][80 0 1.7]>
        <[float64][required_height][10]>
        <[float64][full_score_range][0.2]>
    >
>
)";

// A linear pad's score for a landing along and beside its direction (m) with the nose off it (degrees): the
// landing evaluation's formula written out.
inline double LinearPadScore(const qz_scenery_landingpad& pad, double along, double beside, double degreesOff)
{
    const double s = std::abs(beside) / pad.landing_width;
    const double c = std::abs(along) / pad.landing_range;
    const double cosine = std::cos(degreesOff * std::numbers::pi / 180.0);
    const double k = std::max(3.0 * cosine * cosine - 2.0, 0.0);
    if (s >= 1.0 || c > 1.0)
    {
        return 0.0;
    }
    double score = (1.0 - c) * 100.0 * k;
    if (s > 0.5)
    {
        score *= 1.0 - (s - 0.5) * 2.0;
    }
    return score;
}

inline std::string LandingText(const qzstring& text)
{
    return qztest_extrasgui::Text(text);
}

// The landing windows made by the framework on the GUI root (fonts loaded for the layout), the pads above as the
// loaded scenery's, flat ground, pilots flying fake models by script, the console and the contest sounds kept in
// a transcript.
class landing_contest_fixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Gui = std::make_unique<qztest_extrasgui>();
        qzfile::RegisterTypes();
        const std::string path = m_Folder.File("pads.tsc");
        std::ofstream(path) << kLandingTestPads;
        m_Root = m_File.LoadText(qzstring::ConstructFromChars(path.size(), path.c_str()));
        m_Contests.reset(qz_scenery_extras::CreateFromDefinition(m_Root));
        ASSERT_NE(m_Contests, nullptr);
        ASSERT_EQ(m_Contests->spot_landings.GetCount(), 2u);
        ASSERT_EQ(m_Contests->autorot_landings.GetCount(), 1u);
        qzsim::SetPlayer(0, &first);
        qzsim::SetPlayer(1, &second);
        first.SetAircraftId(1);
        second.SetAircraftId(2);
        scene.models[1].position = {};
        scene.models[2].position = {};
        first.SetController(&firstController);
        second.SetController(&secondController);
        qzsim::GetSettings().extras_volume = 0.5f;
        qz_contest_spotlanding::Install();
        qz_extras_base::CreateWindows();
    }

    void TearDown() override
    {
        pilots.clear();
        qz_extras_base::SetWindowFactory(qz_extras_base::window_kind::spot_landing, nullptr);
        qz_extras_base::SetWindowFactory(qz_extras_base::window_kind::autorotation, nullptr);
        qz_extras_base::ReleaseSounds();
        qz_extras_base::GetShared() = qz_extras_base::shared_state();
        for (int32_t b = 0; b < qz_autopilot::kBlockCount; ++b)
        {
            *qz_autopilot::GetBlock(b) = qz_autopilot();
        }
        qzsim::SetPlayer(0, nullptr);
        qzsim::SetPlayer(1, nullptr);
        qzsim::SetActivePlayerCount(1);
        qzsim::GetSettings().extras_volume = 0.75f;
        m_Gui.reset();
        m_Contests.reset();
    }

    qz_contest_landing& Window(qz_extras_base::window_kind kind)
    {
        return *dynamic_cast<qz_contest_landing*>(qz_extras_base::GetWindow(kind));
    }

    qz_contest_landing& Spot() { return Window(qz_extras_base::window_kind::spot_landing); }

    qz_contest_landing& Autorotation() { return Window(qz_extras_base::window_kind::autorotation); }

    qz_scenery_landingpad& SpotPad() { return *m_Contests->spot_landings[0]; }

    qz_scenery_landingpad& AutorotationPad() { return *m_Contests->autorot_landings[0]; }

    // The pilot's model flies the script from the clock's present time on.
    void Fly(int32_t pilot, const qztest_flightscript& script)
    {
        if (pilots.size() <= size_t(pilot))
        {
            pilots.resize(size_t(pilot) + 1);
        }
        pilots[size_t(pilot)] =
            std::make_unique<qztest_scriptedpilot>(script, scene.models[pilot + 1], clock, qztest_modelvalues{});
        pilots[size_t(pilot)]->SetController(pilot == 0 ? &firstController : &secondController);
    }

    // A new flight: the clock back at 0, no pilots, an empty transcript.
    void Restart()
    {
        pilots.clear();
        clock = qztest_clock();
        transcript.entries.clear();
    }

    // Frames until the clock reaches the time: each pilot's script, then the extras step.
    void RunUntil(double time)
    {
        while (clock.GetTime() + 1e-9 < time)
        {
            clock.Advance();
            for (const auto& pilot : pilots)
            {
                if (pilot)
                {
                    pilot->Step();
                }
            }
            qz_extras_base::UpdateAll(clock.GetFrameTime());
        }
    }

    std::string PilotLine(qz_contest_landing& window, int32_t pilot, int32_t line)
    {
        return LandingText(window.GetScorePanel()->GetPilotLine(pilot + 1, line)->GetText());
    }

    std::string HeaderLine(qz_contest_landing& window, int32_t line)
    {
        return LandingText(window.GetScorePanel()->GetHeaderLine(line)->GetText());
    }

    // The console's messages with that text, a repeat of the one before left out as the console does.
    std::vector<qztest_transcript::entry> Shown(const std::string& text) const
    {
        std::vector<qztest_transcript::entry> out;
        std::string previous;
        for (const qztest_transcript::entry& e : transcript.entries)
        {
            if (e.kind == "clear")
            {
                previous.clear();
            }
            if (e.kind != "console")
            {
                continue;
            }
            if (e.text == text && e.text != previous)
            {
                out.push_back(e);
            }
            previous = e.text;
        }
        return out;
    }

    int Played(const std::string& name) const
    {
        int count = 0;
        for (const qztest_transcript::entry& e : transcript.entries)
        {
            count += e.kind == "play" && e.text == name ? 1 : 0;
        }
        return count;
    }

    qztest_clock clock;
    qztest_transcript transcript{clock};
    qztest_soundrecorder sound{&transcript};
    qztest_flatground ground;
    qzsim_fakescene scene;
    qzsimplayer first{0, nullptr};
    qzsimplayer second{1, nullptr};
    qztest_namedcontroller firstController{{"Autorotation"}};
    qztest_namedcontroller secondController{{"Autorotation"}};
    std::vector<std::unique_ptr<qztest_scriptedpilot>> pilots;

protected:
    std::unique_ptr<qz_scenery_extras> m_Contests; // the loaded scenery's

private:
    std::unique_ptr<qztest_extrasgui> m_Gui;
    qztest_tempfolder m_Folder{"qz_contest_landing"};
    qzfile m_File;
    qzfile_chunkref m_Root;
};

// From the pad's pivot on the ground: for each target (along, beside) a climb out behind the pad, an approach and
// a touchdown there heading north, a second on the ground, then off again.
inline qztest_flightscript LandingsAt(const std::vector<std::pair<double, double>>& targets, double degreesOff = 0.0,
                                      double groundTime = 0.5)
{
    qztest_flightscript script(qzvector3d{0.0, 0.0, 0.0}, 0.0, qztest_flightscript::kGroundContact);
    script.Hover(groundTime);
    for (const auto& [along, beside] : targets)
    {
        script.Set(qztest_flightscript::kGroundContact, false);
        script.MoveTo(qzvector3d{beside, -20.0, 20.0}, 20.0);
        script.Landing(qzvector3d{beside, along, 0.0}, degreesOff, 10.0);
        script.Hover(1.0);
    }
    return script;
}
