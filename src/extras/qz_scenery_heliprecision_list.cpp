/*
 * Ties the heli precision courses of one scenery to the program's broadcasts. The constructor only
 * stores the definition and makes the list current; OnSceneryDefinition reads the courses,
 * OnSceneryLoaded fills in their bests and OnModelChange writes them back to the settings. This
 * order matters, because RestoreBests finds nothing to fill until ReadCourses has run.
 */
#include "extras/qz_scenery_heliprecision_list.h"

#include "core/strings/qzstring_view.h"
#include "core/sys/qzsysdebug.h"
#include "extras/qz_contest_heli_precision.h"
#include "extras/qz_extras_base.h"
#include "extras/qz_scenery_heliprecision.h"
#include "sim/settings/qzsettings_simulator.h"
#include "sim/settings/qzsim_settings.h"

#include <algorithm>

namespace
{
qz_scenery_heliprecision_list* s_CurrentHeliList = nullptr;
} // namespace

qz_scenery_heliprecision_list::qz_scenery_heliprecision_list(const qzfile_chunkref& definition)
    : m_Definition(definition)
{
    s_CurrentHeliList = this;
}

qz_scenery_heliprecision_list::~qz_scenery_heliprecision_list()
{
    // A newer list may have taken over already; deleting the older one must then leave the current
    // pointer and the contest window alone.
    if (s_CurrentHeliList == this)
    {
        s_CurrentHeliList = nullptr;
        // Told before the loop below, while the courses still exist, so the window has its chance
        // to let go of them.
        qz_contest_heli_precision::OnCourseListGone();
    }
    for (qz_scenery_heliprecision* course : m_Courses)
    {
        delete course;
    }
}

qz_scenery_heliprecision_list* qz_scenery_heliprecision_list::GetCurrent()
{
    return s_CurrentHeliList;
}

qzscenery_extension* qz_scenery_heliprecision_list::Create(const qzfile_chunkref& definition)
{
    return new qz_scenery_heliprecision_list(definition);
}

void qz_scenery_heliprecision_list::ReadCourses(const qzfile_chunkref& definition)
{
    if (definition.file == nullptr || definition.node == nullptr)
    {
        return;
    }
    qzfile& file = *definition.file;
    const uint64_t key = qzstring_view("heli_precision").GetHash().value;
    for (qztree_node* node = file.FindChild(definition.node, key); node != nullptr; node = file.FindNextSibling(node))
    {
        // An unusable record takes no index. If the second of three records is unusable, the third
        // becomes course 1 and uses the best entries 3 to 5.
        if (qz_scenery_heliprecision* course = qz_scenery_heliprecision::Read({node, &file}))
        {
            m_Courses.PushBack(course);
        }
    }
    qzsysdebug::Debug(false, "qz_heli_precision", "%d heli precision course(s)\n", int32_t(m_Courses.GetCount()));
}

void qz_scenery_heliprecision_list::RestoreBests(const qzlist<double>& hiscores)
{
    for (uint64_t i = 0; i < m_Courses.GetCount(); ++i)
    {
        for (uint64_t level = 0; level < kLevelsPerCourse; ++level)
        {
            const uint64_t entry = kLevelsPerCourse * i + level;
            // Course 2 at level 1 uses entry 3 × 2 + 1 = 7, so a table of seven entries leaves
            // that best as it was.
            if (entry < hiscores.GetCount())
            {
                m_Courses[i]->bests[level] = hiscores[entry];
            }
        }
    }
}

void qz_scenery_heliprecision_list::SaveBests(qzlist<double>& hiscores) const
{
    for (uint64_t i = 0; i < m_Courses.GetCount(); ++i)
    {
        for (uint64_t level = 0; level < kLevelsPerCourse; ++level)
        {
            // Must stay the same formula as in RestoreBests, or a best would come back to another
            // course or level.
            const uint64_t entry = kLevelsPerCourse * i + level;
            if (entry < hiscores.GetCount())
            {
                hiscores[entry] = m_Courses[i]->bests[level];
            }
        }
    }
}

void qz_scenery_heliprecision_list::OnResetRequest(int32_t* counter)
{
    qz_contest_heli_precision* window = qz_contest_heli_precision::GetWindow();
    if (window == nullptr || !window->IsShown())
    {
        return;
    }
    // The extras listener restarts the active window itself: starting it here as well would start two runs.
    if (qz_extras_base::GetActive() != window)
    {
        window->Start();
    }
    // Raised on both paths, whether the run was started here or is left to the listener. A count
    // of 0 becomes 1, while a count of 3 stays 3.
    if (counter != nullptr)
    {
        *counter = std::max(*counter, 1);
    }
}

void qz_scenery_heliprecision_list::OnSceneryDefinition(qztree* definition)
{
    // Only the definition this list was made for; its file lives until the broadcast returns.
    if (m_Definition.file == nullptr || definition != &m_Definition.file->GetTree())
    {
        return;
    }
    ReadCourses(m_Definition);
    // Forgotten once read, so a repeated broadcast cannot append the courses twice and no pointer
    // to the file outlives it.
    m_Definition = {};
}

void qz_scenery_heliprecision_list::OnSceneryLoaded()
{
    RestoreBests(qzsim::GetSettings().hiscores_heli_precision);
}

void qz_scenery_heliprecision_list::OnModelChange()
{
    SaveBests(qzsim::GetSettings().hiscores_heli_precision);
    // A helicopter loaded in flight may fly the course at once, another model no longer.
    qz_contest_heli_precision::UpdateAvailability();
}

void qz_scenery_heliprecision_list::OnRefreshMenus()
{
    qz_contest_heli_precision::UpdateAvailability();
}
