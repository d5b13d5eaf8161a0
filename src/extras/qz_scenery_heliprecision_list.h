#pragma once
#include "core/memory/qzlist.h"
#include "core/qzlistener.h"
#include "file/qzfile.h"
#include "world/qzscenery_extension.h"

#include <cstdint>

class qz_scenery_heliprecision;

// The heli precision courses of the loaded scenery, one for each "heli_precision" record in file order. The scenery
// owns the list (as an extension) from its definition to the next scenery or its unload; the newest list is the
// program-wide current one until deleted. As a listener it reads its courses when the definition is broadcast,
// takes and gives back their best results through "hiscores_heli_precision", and passes the reset request and the
// menu refresh to the contest window. Owns its courses; render thread.
class qz_scenery_heliprecision_list : public qzscenery_extension, public qzlistener
{
public:
    // Course i keeps the best of level l in entry kLevelsPerCourse × i + l.
    static constexpr uint64_t kLevelsPerCourse = 3;

    // The definition is kept until its broadcast, when the courses are read from it.
    explicit qz_scenery_heliprecision_list(const qzfile_chunkref& definition);
    ~qz_scenery_heliprecision_list() override; // deletes the courses; no longer current; the menu entry disabled

    static qz_scenery_heliprecision_list* GetCurrent();
    // The scenery host's hook: a new list for the definition.
    static qzscenery_extension* Create(const qzfile_chunkref& definition);

    // Appends a course for each usable record of the definition.
    void ReadCourses(const qzfile_chunkref& definition);
    // As far as the table reaches: entries past its end are neither read nor written.
    void RestoreBests(const qzlist<double>& hiscores);
    void SaveBests(qzlist<double>& hiscores) const;

    uint64_t GetCount() const { return m_Courses.GetCount(); }

    qz_scenery_heliprecision* GetCourse(uint64_t index) const
    {
        return index < m_Courses.GetCount() ? m_Courses[index] : nullptr;
    }

    void OnCreateWindows() override {}

    void OnShutdown() override {}

    void OnFrame(double, double) override {}

    // While the contest window is shown the request starts a new run, and the model is not reset.
    void OnResetRequest(int32_t* counter) override;

    void OnModelPlaced(int32_t) override {}

    void OnSceneryDefinition(qztree* definition) override;
    void OnSceneryLoaded() override; // bests from the scenery's hiscores
    void OnModelChange() override;   // bests back into them
    void OnRefreshMenus() override;  // the contest's menu entry

private:
    qzlist<qz_scenery_heliprecision*> m_Courses; // owned
    qzfile_chunkref m_Definition;                // until read; not owned
};
