#pragma once
#include "core/memory/qzlist.h"
#include "core/numerics/qzvector3d.h"
#include "extras/qz_scenery_runway.h"
#include "sim/qzsim_runways.h"
#include "world/qzscenery_extension.h"

#include <cstdint>
#include <vector>

struct qzfile_chunkref;
class qz_scenery_balloonfield;
class qz_scenery_contest;
class qz_scenery_landingpad;
class qz_scenery_limbo;
class qz_scenery_race;

// The contest geometry of the loaded scenery: its runways, landing pads, race courses, limbo courses and balloon
// fields, read from the scenery file's contest records while the scenery loads. The scenery owns the container (as its
// extension) and replaces it on every load; the newest one is the program-wide current container until it is
// deleted. The six lists own their objects; the current pointers name the object each contest uses. Render thread.
class qz_scenery_extras : public qzscenery_extension
{
public:
    // List kinds, in the order of the hiscore table's blocks: kind k's object i keeps its best in entry k × 8 + i.
    static constexpr int32_t kSpotLandings = 0;
    static constexpr int32_t kAutorotLandings = 1;
    static constexpr int32_t kPylonRaces = 2;
    static constexpr int32_t kAirRaces = 3;
    static constexpr int32_t kLimboCourses = 4;
    static constexpr int32_t kBalloonFields = 5;
    static constexpr int32_t kListCount = 6;
    static constexpr uint64_t kSlotsPerList = 8;
    // A race never flown has no best time; this one is there to be beaten.
    static constexpr double kRaceBestDefault = 600.0; // s

    // Helper objects (guide arrows, planes, helper boxes) are shown only while this is set; the contest windows set
    // it from their Show Helpers check box and every new contest object clears it.
    static inline bool show_helpers = false;

    // The newest container still alive, or null.
    static qz_scenery_extras* GetCurrent();
    // A new container from a scenery definition: the readers in order, then made current; logs its counts and the
    // errors the readers counted. Null only for a definition without a file.
    static qz_scenery_extras* CreateFromDefinition(const qzfile_chunkref& definition);

    qz_scenery_extras() = default;
    ~qz_scenery_extras() override; // deletes every contest object; no longer current

    // The current container's runways as the simulator core takes them (the program's runway source): each entry's
    // pivot, landing direction, side axis, length, width and corners. None without a current container.
    static void ListRunways(std::vector<qzsim_runway>& out);

    // One entry per pivot of every "runway" record, after emptying the list. A record without pivots, or whose
    // pivot and direction counts differ, is logged; only pivots with a direction of their own get an entry.
    void ReadRunways(const qzfile_chunkref& file);
    // Each reader walks the root's records of its kind in file order and appends an object per record, counting
    // missing, mistyped and refused values in the chunk file's error counter; the four last ones first delete the
    // objects of their list. Each sets its current pointer to the first object, or null.
    void ReadSpotLandings(const qzfile_chunkref& file);
    void ReadAutorotLandings(const qzfile_chunkref& file);
    void ReadPylonRaces(const qzfile_chunkref& file);
    void ReadAirRaces(const qzfile_chunkref& file);
    void ReadLimboCourses(const qzfile_chunkref& file);
    void ReadBalloonFields(const qzfile_chunkref& file);

    // Loads the course's geometry file once and places it, hidden: a pylon on every gate point (on-the-ground
    // points first laid on the terrain) in the collision world switched off, each gate's base height the mean of
    // its points', the planes and arrows of the gate kinds and the guide arrows along the curve from gate to gate.
    // A part the file lacks places nothing for its kind. False, logged, when the file is missing or empty: the
    // course is then raced unseen.
    static bool LoadRaceGeometry(qz_scenery_race& course);

    // Loads the course's geometry file once and places its parts hidden (the parts in the collision world
    // switched off, the helper boxes not solid, the file's own bar left out), loads the bar model hidden and sets
    // up the two gates under the bar. A bar model that does not load is logged: the course then has no bar.
    static void LoadLimboGeometry(qz_scenery_limbo& course);
    // Creates the field's balloon models, hidden, the model names used in turn; at most
    // qz_scenery_balloonfield::kMaxBalloons (more asked for is logged). A model that does not load is logged and
    // skipped.
    static void CreateBalloons(qz_scenery_balloonfield& field);

    // Restores every object's best from its hiscore entry (a race without one gets kRaceBestDefault), and saves it
    // back. Objects past the eighth of a list keep their best in memory only; entries past the table's end are
    // neither read nor written.
    void Register(const qzlist<double>& hiscores);
    void Unregister(qzlist<double>& hiscores) const;

    // Loads and places the pad's geometry (laid on the ground at the pivot when it is auto-positioned, else at the
    // file's own placement from the scenery's folder) and its helper geometry at the pivot, all hidden and not
    // solid. An empty name skips its part; a file that does not load leaves its list empty.
    static void LoadPadGeometry(qz_scenery_landingpad& pad);
    // Scores a landing at position with the model's longitudinal axis (only its horizontal part counts) for the
    // racer slot (0 to 3): the result becomes the slot's last score and is added to its total, which is returned.
    // 0, logged, for a slot outside the four.
    static double EvaluateLanding(qz_scenery_landingpad& pad, const qzvector3d& position, const qzvector3d& axis,
                                  int32_t racer);

    uint64_t GetCount(int32_t listKind) const;                              // 0 outside the six kinds
    qz_scenery_contest* GetContest(int32_t listKind, uint64_t index) const; // null outside the list

    qzlist<qz_scenery_runway> runways;
    qzlist<qz_scenery_landingpad*> spot_landings; // owned
    qzlist<qz_scenery_landingpad*> autorot_landings;
    qzlist<qz_scenery_race*> pylon_races;
    qzlist<qz_scenery_race*> air_races;
    qzlist<qz_scenery_limbo*> limbo_courses;
    qzlist<qz_scenery_balloonfield*> balloon_fields;

    // Not owned: the object of each list that its contest uses.
    qz_scenery_landingpad* current_spot_landing = nullptr;
    qz_scenery_landingpad* current_autorot_landing = nullptr;
    qz_scenery_race* current_pylon_race = nullptr;
    qz_scenery_race* current_air_race = nullptr;
    qz_scenery_limbo* current_limbo_course = nullptr;
    qz_scenery_balloonfield* current_balloon_field = nullptr;

private:
    void ReadLandingPads(const qzfile_chunkref& file, bool autorotation);
    void ReadRaces(const qzfile_chunkref& file, bool airRace);
};
