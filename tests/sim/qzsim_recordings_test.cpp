/*
 * Tests the recording functions against real files in a temporary user folder: local time texts,
 * the names accepted as recording paths, deletion and saving. The fixture creates the user
 * folders, which gives the functions their recordings folder, so it has to exist before a path is
 * asked for. The save tests fill a recorder by hand instead of flying; a successful save is read
 * back with Load and compared field by field. Refusals are checked by the result and the log or
 * the files on disk.
 */
#include "core/strings/qzstring.h"
#include "sim/model_recording_info.h"
#include "sim/qzscenemodel_recording.h"
#include "sim/qzsim_players.h"
#include "sim/qzsim_recordings.h"
#include "sim/qzsim_userfolders.h"
#include "sim/qzsimplayer.h"
#include "sim/settings/qzsettings_model.h"
#include "sim/settings/qzsettings_simulator.h"
#include "sim/settings/qzsim_settings.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_logsandbox.h"
#include "support/qztest_records.h"
#include "support/qztest_tempfolder.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{
qzstring RecordingPathText(const std::string& text)
{
    return qzstring::ConstructFromChars(text.size() + 1, text.c_str());
}

// Gives the expected text from the C library in the machine's own time zone, so the tests hold
// wherever they run.
std::string Strftime(const char* format, std::time_t when)
{
    std::tm local{};
    localtime_r(&when, &local);
    char text[128] = {};
    std::strftime(text, sizeof(text), format, &local);
    return text;
}

// A user folder of this test's own, with its recordings folder.
struct userfixture
{
    userfixture()
    {
        qzsim::CreateUserFolders(RecordingPathText(folder.File("user")));
        // Ends in a slash, so that tests can append a file name directly.
        recordings = folder.File("user/recordings/");
    }

    // Declared before the folder, so it is built first and destroyed last.
    qztest_logsandbox sandbox;
    qztest_tempfolder folder{"qzsim_rec"};
    std::string recordings;
};
} // namespace

TEST(qzsim_recordings, DateTextsAreTheLocalTimeAsStrftimeGivesIt)
{
    // The two middle values are neighbouring seconds on either side of a new year in UTC.
    for (std::time_t when : {std::time_t(0), std::time_t(1704067199), std::time_t(1704067200), std::time(nullptr)})
    {
        SCOPED_TRACE(when);
        EXPECT_EQ(qztest_Narrow(qzsim::FormatLocalTime("%d.%m.%Y, %H:%M", when)), Strftime("%d.%m.%Y, %H:%M", when));
        EXPECT_EQ(qztest_Narrow(qzsim::FormatLocalTime("%Y%m%d-%H%M%S", when)), Strftime("%Y%m%d-%H%M%S", when));
    }
    // The sort key puts the last day of a year before the first of the next.
    const qzstring december = qzsim::FormatLocalTime("%Y%m%d-%H%M%S", 1704067200 - 12 * 3600);
    // The instants lie 12 hours before and 13 hours after midnight UTC, so from UTC-12 to UTC+11
    // they also fall on different sides of the local new year. Fields run from year to second at
    // fixed width, which makes text order the same as time order.
    const qzstring january = qzsim::FormatLocalTime("%Y%m%d-%H%M%S", 1704067200 + 13 * 3600);
    EXPECT_LT(december.Compare(january), 0);
}

TEST(qzsim_recordings, OnlyPlainTrfNamesOfTheRecordingsFolderAreTaken)
{
    userfixture user;
    EXPECT_EQ(qztest_Narrow(qzsim::GetRecordingPath(RecordingPathText("loop.trf"))), user.recordings + "loop.trf");
    // A full path is accepted when it lies in the recordings folder. The extension matches in
    // either case and keeps its spelling.
    EXPECT_EQ(qztest_Narrow(qzsim::GetRecordingPath(RecordingPathText(user.recordings + "loop.TRF"))),
              user.recordings + "loop.TRF");
    // Covers an empty name, a bare extension, climbing out, a subfolder, absolute paths elsewhere,
    // and a wrong or absent extension.
    for (const char* bad :
         {"", ".trf", "../loop.trf", "sub/loop.trf", "/etc/passwd", "loop.txt", "loop", "..", "/tmp/loop.trf"})
    {
        SCOPED_TRACE(bad);
        qztest_logcapture log;
        EXPECT_TRUE(qzsim::GetRecordingPath(RecordingPathText(bad)).IsEmpty());
        EXPECT_TRUE(log.Contains("refused")) << log.GetText();
    }
}

TEST(qzsim_recordings, DeleteFileRemovesOnlyARegularTrfFileOfTheRecordingsFolder)
{
    userfixture user;
    std::ofstream(user.recordings + "old.trf") << "x";
    std::ofstream(user.recordings + "keep.txt") << "x";
    // Exists and has the right extension, so only the folder rule can protect it.
    std::ofstream(user.folder.File("user/outside.trf")) << "x";
    // A directory whose name passes the name rules, so it must be turned down for not being a
    // regular file.
    std::filesystem::create_directories(user.recordings + "folder.trf");
    EXPECT_TRUE(qzsim::DeleteFile(RecordingPathText(user.recordings + "old.trf")));
    EXPECT_FALSE(std::filesystem::exists(user.recordings + "old.trf"));
    qztest_logcapture log;
    EXPECT_FALSE(qzsim::DeleteFile(RecordingPathText(user.recordings + "keep.txt")));
    EXPECT_FALSE(qzsim::DeleteFile(RecordingPathText(user.recordings + "../outside.trf")));
    EXPECT_FALSE(qzsim::DeleteFile(RecordingPathText(user.folder.File("user/outside.trf"))));
    EXPECT_FALSE(qzsim::DeleteFile(RecordingPathText("folder.trf")));
    // An acceptable name with no file behind it: the result is false, as for a refused name.
    EXPECT_FALSE(qzsim::DeleteFile(RecordingPathText("missing.trf")));
    EXPECT_TRUE(std::filesystem::exists(user.recordings + "keep.txt"));
    EXPECT_TRUE(std::filesystem::exists(user.folder.File("user/outside.trf")));
    EXPECT_TRUE(std::filesystem::is_directory(user.recordings + "folder.trf"));
    EXPECT_TRUE(log.Contains("refused")) << log.GetText();
    EXPECT_TRUE(log.Contains("could not be deleted")) << log.GetText();
}

TEST(qzsim_recordings, SaveWritesThePilotsAircraftAndTheRecorderIntoTheFolder)
{
    userfixture user;
    qzsimplayer pilot(0, nullptr);
    // The pilot has no recorder yet, so there is nothing to save.
    EXPECT_FALSE(qzsim::SaveRecording(pilot, RecordingPathText("none"), RecordingPathText("no recorder")));
    pilot.CreateRecorder();
    qzscenemodel_recording& recorder = *pilot.GetRecorder();
    // Puts a record into the recording, so that the length comparison after loading is not between
    // two empty buffers.
    recorder.recording.SendTime(qzmessagepump::MakeID(1, qzmessagepump::kTimeRecordNumber), 3.0, 3.0);
    recorder.start_time = 3.0;
    recorder.last_sample_time = 9.5;
    recorder.size_scaling = 1.5;
    qzsettings_simulator& settings = qzsim::GetSettings();
    // A copy, not a reference: the simulator settings are shared, and this puts them back after
    // the save.
    const qzsettings_model before = settings.GetModelSettings(0);
    qzsettings_model& model = settings.model_settings0;
    model.model = RecordingPathText("trainer");
    model.model_config = RecordingPathText("trainer_floats");
    model.model_paint = RecordingPathText("red");
    model.model_display = RecordingPathText("Trainer");
    const std::time_t start = std::time(nullptr);
    ASSERT_TRUE(qzsim::SaveRecording(pilot, RecordingPathText("first"), RecordingPathText("a circuit")));
    model = before;
    // The test never sets end_time; saving takes it from last_sample_time.
    EXPECT_EQ(recorder.end_time, 9.5);
    model_recording_info info;
    ASSERT_TRUE(qzscenemodel_recording::Load(RecordingPathText(user.recordings + "first.trf"), info));
    // The names shift by one in the file: model becomes model_base, and model_config becomes
    // model.
    EXPECT_EQ(qztest_Narrow(info.model_base), "trainer");
    EXPECT_EQ(qztest_Narrow(info.model), "trainer_floats");
    EXPECT_EQ(qztest_Narrow(info.paint_scheme), "red");
    EXPECT_EQ(qztest_Narrow(info.display_name), "Trainer");
    EXPECT_EQ(qztest_Narrow(info.description), "a circuit");
    EXPECT_EQ(info.size_scaling, 1.5);
    EXPECT_EQ(info.record_time_begin, 3.0);
    EXPECT_EQ(info.record_time_end, 9.5);
    EXPECT_EQ(info.record_data.GetCount(), recorder.recording.GetLength());
    const std::string cdate = qztest_Narrow(info.cdate);
    // The clock may tick between taking start and writing the file, so the next second is accepted
    // too.
    EXPECT_TRUE(cdate == Strftime("%Y%m%d-%H%M%S", start) || cdate == Strftime("%Y%m%d-%H%M%S", start + 1)) << cdate;
    // 17 characters fit a text like %d.%m.%Y, %H:%M: 10 for the date, 2 for comma and space, 5 for
    // the time.
    EXPECT_EQ(qztest_Narrow(info.date).size(), 17u);
    // A name that leaves the folder is refused.
    EXPECT_FALSE(qzsim::SaveRecording(pilot, RecordingPathText("../escape"), RecordingPathText("")));
    EXPECT_FALSE(std::filesystem::exists(user.folder.File("user/escape.trf")));
}

TEST(qzsim_recordings, SaveWhileRecordingKeepsTheRunningRecording)
{
    userfixture user;
    qzsimplayer pilot(0, nullptr);
    pilot.CreateRecorder();
    qzscenemodel_recording& recorder = *pilot.GetRecorder();
    recorder.recording.SendTime(qzmessagepump::MakeID(1, qzmessagepump::kTimeRecordNumber), 3.0, 3.0);
    recorder.recording_started = true;
    recorder.start_time = 3.0;
    recorder.last_sample_time = 9.5;
    // Differs from last_sample_time, so a save that closed the recording would show up as 9.5
    // here.
    recorder.end_time = 0.0;
    const uint64_t length = recorder.recording.GetLength();
    qztest_logcapture log;
    EXPECT_FALSE(qzsim::SaveRecording(pilot, RecordingPathText("running"), RecordingPathText("")));
    EXPECT_TRUE(recorder.recording_started);
    EXPECT_EQ(recorder.end_time, 0.0);
    EXPECT_EQ(recorder.recording.GetLength(), length);
    EXPECT_FALSE(std::filesystem::exists(user.recordings + "running.trf"));
    EXPECT_TRUE(log.Contains("a recording is running")) << log.GetText();
}
