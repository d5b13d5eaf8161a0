#pragma once
#include "core/strings/qzstring.h"
#include "extras/qz_scenery_heliprecision_list.h"
#include "file/qzfile.h"
#include "support/qztest_tempfolder.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Scenery definitions with heli precision courses for the course list's and the contest window's tests. Tests only.

// count courses named "Course 1", "Course 2", ... along x from (0, 0) through (10, 0) to (20, 0), and one record
// with a single point, which is dropped.
inline std::string HeliCourses(int count)
{
    std::string text = "<[file][][]\n";
    for (int i = 1; i <= count; ++i)
    {
        text += "  <[string8][heli_precision][Course " + std::to_string(i) + "]\n";
        for (const char* point : {"0 0 0", "10 0 0", "20 0 0"})
        {
            text += std::string("    <[qzvector3f][track_position][") + point + "]>\n";
        }
        text += "  >\n";
    }
    text += "  <[string8][heli_precision][Single]\n    <[qzvector3f][track_position][0 0 0]>\n  >\n";
    return text + ">\n";
}

// A scenery definition with its course list read as the scenery load reads it.
class heli_scenery
{
public:
    explicit heli_scenery(int courses)
    {
        qzfile::RegisterTypes();
        const std::string path = m_Folder.File("heli.tsc");
        const std::string text = HeliCourses(courses);
        qztest_tempfolder::Write(path, std::vector<uint8_t>(text.begin(), text.end()));
        root = file.LoadText(qzstring::ConstructFromChars(path.size(), path.c_str()));
        list.reset(static_cast<qz_scenery_heliprecision_list*>(qz_scenery_heliprecision_list::Create(root)));
        list->OnSceneryDefinition(&file.GetTree());
    }

    qztest_tempfolder m_Folder{"qz_contest_heli_precision"};
    qzfile file;
    qzfile_chunkref root;
    std::unique_ptr<qz_scenery_heliprecision_list> list;
};
