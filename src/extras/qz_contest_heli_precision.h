#pragma once
#include "core/memory/qzlist.h"
#include "extras/qz_extras_base.h"

#include <cstdint>

class qz_scenery_heliprecision;
class qzguilistbox;
class qzguipulldownselector;

// The heli precision contest window: a level list, a course list, the score panel and the Start and Help buttons.
// Runs the current course's evaluation for pilot 0 each frame and turns its codes into messages, score lines and
// sounds; at the finish keeps the level's best. Made once when the simulator's menu bar is built; the GUI root owns
// it. Render thread, inside the frame step.
class qz_contest_heli_precision : public qz_extras_base
{
public:
    static constexpr int32_t kPilot = 0; // only pilot 0 flies the course

    // The menu bar hook: makes the window once, and adds its Extras entry to the bar being built.
    static void CreateWindow();
    static qz_contest_heli_precision* GetWindow();
    static qzguipulldownselector* GetMenuEntry();
    // Shutdown: the GUI root deletes the window, the references go.
    static void ForgetWindow();
    // The menu entry: enabled for a helicopter in a scenery with courses, otherwise disabled with a note.
    static void UpdateAvailability();
    // The course list is being deleted: the window lets go of its courses and the entry is unavailable.
    static void OnCourseListGone();

    qz_contest_heli_precision();

    void Open() override;
    void Close() override;
    void OnChildEvent(qzguiobject* sender) override;
    void Update(int32_t pilot, double dt) override;

    void ResetDisplays(int32_t) override {}

    void Start() override;

    qzstring GetHelpTopic() const override;

    qzguilistbox* GetLevelList() const { return m_LevelList; }

    qz_scenery_heliprecision* GetCurrentCourse() const { return m_Current; }

private:
    void PrepareCourseList();
    void SelectCourse(qz_scenery_heliprecision* course);
    void SetupRound();
    void UpdateScoreLines(int32_t pilot);
    void FinishRun(int32_t pilot);
    void Act(int32_t pilot, int32_t code);
    void ShowLevel();

    qzguilistbox* m_LevelList = nullptr;           // child
    qzlist<qz_scenery_heliprecision*> m_Courses;   // the course list's, not owned
    qz_scenery_heliprecision* m_Current = nullptr; // one of m_Courses
};
