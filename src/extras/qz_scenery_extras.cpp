/*
 * Builds the container of a scenery's contest objects, makes it the current one, and moves best
 * results between the objects and a flat table of numbers. CreateFromDefinition runs the readers
 * before it publishes the container, so during reading GetCurrent still gives the previous one or
 * null. Register and Unregister both walk the lists by kind number through GetCount and
 * GetContest, so those two switches and the table's layout have to agree on the kind constants.
 */
#include "extras/qz_scenery_extras.h"

#include "core/sys/qzsysdebug.h"
#include "extras/qz_scenery_balloonfield.h"
#include "extras/qz_scenery_landingpad.h"
#include "extras/qz_scenery_limbo.h"
#include "extras/qz_scenery_race.h"
#include "file/qzfile.h"

#include <cmath>
#include <utility>

namespace
{
// Names a container without owning it: set by CreateFromDefinition, cleared when that same
// container is destroyed.
qz_scenery_extras* g_CurrentExtras = nullptr;

// A race best below this was never set: the table's zero.
constexpr double kExtrasUnsetRaceBest = 0.001; // s

template <typename T> void DeleteContests(qzlist<T*>& list)
{
    for (T* object : list)
    {
        delete object;
    }
    list.FreeAll();
}
} // namespace

qz_scenery_extras* qz_scenery_extras::GetCurrent()
{
    return g_CurrentExtras;
}

void qz_scenery_extras::ListRunways(std::vector<qzsim_runway>& out)
{
    // Emptied before the container check, so a caller that reuses its vector is not left with the
    // runways of a scenery that is gone.
    out.clear();
    const qz_scenery_extras* extras = GetCurrent();
    if (extras == nullptr)
    {
        return;
    }
    for (const qz_scenery_runway& runway : extras->runways)
    {
        qzsim_runway entry;
        entry.centre = runway.pivot;
        entry.direction = runway.direction;
        entry.axis = runway.side_axis;
        entry.length = runway.length;
        entry.width = runway.width;
        entry.outline.assign(runway.corners.begin(), runway.corners.end());
        out.push_back(std::move(entry));
    }
}

qz_scenery_extras* qz_scenery_extras::CreateFromDefinition(const qzfile_chunkref& definition)
{
    if (definition.file == nullptr)
    {
        return nullptr;
    }
    auto* extras = new qz_scenery_extras();
    // The file's counter may already hold errors from earlier reading; the difference taken below
    // covers the seven readers only.
    const int32_t errorsBefore = definition.file->GetErrorCount();
    extras->ReadRunways(definition);
    extras->ReadSpotLandings(definition);
    extras->ReadAutorotLandings(definition);
    extras->ReadPylonRaces(definition);
    extras->ReadAirRaces(definition);
    extras->ReadLimboCourses(definition);
    extras->ReadBalloonFields(definition);
    g_CurrentExtras = extras;
    const int32_t errors = definition.file->GetErrorCount() - errorsBefore;
    qzsysdebug::Debug(false, "qz_scenery_extras",
                      "contest objects: %u spot landings, %u autorotation pads, %u pylon races, %u air races, "
                      "%u limbo courses, %u balloon fields, %d errors\n",
                      extras->spot_landings.GetCount(), extras->autorot_landings.GetCount(),
                      extras->pylon_races.GetCount(), extras->air_races.GetCount(), extras->limbo_courses.GetCount(),
                      extras->balloon_fields.GetCount(), errors);
    return extras;
}

qz_scenery_extras::~qz_scenery_extras()
{
    DeleteContests(spot_landings);
    DeleteContests(autorot_landings);
    DeleteContests(pylon_races);
    DeleteContests(air_races);
    DeleteContests(limbo_courses);
    DeleteContests(balloon_fields);
    // If a newer container was made current before this one is deleted, the pointer names the
    // newer one and has to stay.
    if (g_CurrentExtras == this)
    {
        g_CurrentExtras = nullptr;
    }
}

uint64_t qz_scenery_extras::GetCount(int32_t listKind) const
{
    switch (listKind)
    {
    case kSpotLandings:
        return spot_landings.GetCount();
    case kAutorotLandings:
        return autorot_landings.GetCount();
    case kPylonRaces:
        return pylon_races.GetCount();
    case kAirRaces:
        return air_races.GetCount();
    case kLimboCourses:
        return limbo_courses.GetCount();
    case kBalloonFields:
        return balloon_fields.GetCount();
    default:
        return 0;
    }
}

qz_scenery_contest* qz_scenery_extras::GetContest(int32_t listKind, uint64_t index) const
{
    // This also turns away an unknown kind, whose count is 0, so the default branch below is
    // reached by kBalloonFields alone.
    if (index >= GetCount(listKind))
    {
        return nullptr;
    }
    switch (listKind)
    {
    case kSpotLandings:
        return spot_landings[index];
    case kAutorotLandings:
        return autorot_landings[index];
    case kPylonRaces:
        return pylon_races[index];
    case kAirRaces:
        return air_races[index];
    case kLimboCourses:
        return limbo_courses[index];
    default:
        return balloon_fields[index];
    }
}

void qz_scenery_extras::Register(const qzlist<double>& hiscores)
{
    for (int32_t kind = 0; kind < kListCount; ++kind)
    {
        const bool race = kind == kPylonRaces || kind == kAirRaces;
        // Without the cap of eight, object 8 of the spot landings would use entry 8, which belongs
        // to the first autorotation pad.
        for (uint64_t i = 0; i < GetCount(kind) && i < kSlotsPerList; ++i)
        {
            const uint64_t slot = uint64_t(kind) * kSlotsPerList + i;
            if (slot >= hiscores.GetCount())
            {
                break;
            }
            qz_scenery_contest* contest = GetContest(kind, i);
            double stored = hiscores[slot];
            // The table comes from a file in the user's folder: a value that is no number would make every later
            // result compare false against it, so the record could never be beaten.
            if (!std::isfinite(stored))
            {
                qzsysdebug::Debug(false, "qz_scenery_extras", "WARNING: hiscore entry %u is not a number: taken as 0\n",
                                  slot);
                stored = 0.0;
            }
            contest->SetBest(&stored);
            // A race's best is a time to get under, so a stored 0 could not be beaten. Anything
            // below 0.001 s, negative values included, becomes 600 s; an entry that was not finite
            // has just become 0 and ends there too.
            if (race && contest->GetBest() < kExtrasUnsetRaceBest)
            {
                const double unset = kRaceBestDefault;
                contest->SetBest(&unset);
            }
        }
    }
}

void qz_scenery_extras::Unregister(qzlist<double>& hiscores) const
{
    for (int32_t kind = 0; kind < kListCount; ++kind)
    {
        for (uint64_t i = 0; i < GetCount(kind) && i < kSlotsPerList; ++i)
        {
            const uint64_t slot = uint64_t(kind) * kSlotsPerList + i;
            if (slot >= hiscores.GetCount())
            {
                break;
            }
            // A race nobody has flown saves its 600 s here, and the next Register keeps that value
            // since it is above the unset limit.
            hiscores[slot] = GetContest(kind, i)->GetBest();
        }
    }
}
