/*
 * Scatters balloons over a box of grid cells and gives points to the pilot whose aircraft bursts
 * one. AddBalloon fills the list of model ids and the arrays beside it, which share one index;
 * PlaceBalloons draws a cell and a heading for each balloon and shows it. UpdateScores then
 * follows the intact balloons, and when one has crashed it hides it and looks for the nearest
 * aircraft. The shown flag links these steps: placing sets it, hiding or bursting clears it, and a
 * burst counts only while it is set.
 */
#include "extras/qz_scenery_balloonfield.h"

#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzrandom.h"
#include "core/numerics/qzrandomgenerator.h"
#include "extras/qz_extras_base.h"
#include "extras/qz_scenery_gate.h"
#include "extras/qz_scenery_placedobject.h"
#include "physics/model/qzmodel.h"
#include "sim/qzsim_aircrafthost.h"
#include "sim/qzsim_followedmodel.h"
#include "sim/qzsim_players.h"
#include "sim/qzsimplayer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
// Shorter start positions are taken as not given.
constexpr double kBalloonLeastStart = 0.001;           // m
constexpr double kBalloonDrawScale = 4294967296.0;     // 2^32: a draw as a share of its range
constexpr double kBalloonHalfDrawScale = 2147483648.0; // 2^31
// A balloon is kept this share of the box's diagonal away from the pilot's eye.
constexpr double kBalloonEyeClearance = 0.1;

bool BalloonNameHas(const qzstring& text, const char* part)
{
    const uint64_t n = std::char_traits<char>::length(part);
    // Adding n to start, instead of subtracting it from the unsigned length, avoids a wrap when
    // the text is shorter than the part; the loop then does not run and the answer is false. Upper
    // and lower case differ.
    for (uint64_t start = 0; start + n <= text.GetLength(); ++start)
    {
        uint64_t i = 0;
        while (i < n && text.GetData()[start + i] == char16_t(part[i]))
        {
            ++i;
        }
        if (i == n)
        {
            return true;
        }
    }
    return false;
}

int32_t BalloonCells(double side, double cell)
{
    // The extra cell stands for the position at offset 0: a side of 25 with cells of 10 gives 3
    // positions, at 0, 10 and 20.
    return 1 + int32_t(std::floor(side / cell));
}

qzsim_followedmodel* BalloonModel(int32_t id)
{
    return qzsim::FindSceneModel(id > 0 ? id : -1);
}
} // namespace

int32_t qz_scenery_balloonfield::PointsFor(const qzstring& modelName)
{
    int32_t points = 10;
    if (BalloonNameHas(modelName, "yellow"))
    {
        points = 20;
    }
    // Tested last, so a name holding both words is worth 30. The word is also found inside longer
    // words, while "Red" with a capital does not match.
    if (BalloonNameHas(modelName, "red"))
    {
        points = 30;
    }
    return points;
}

qz_scenery_balloonfield::cells qz_scenery_balloonfield::ComputeCells(const qzvector3d& size, int32_t count)
{
    cells grid;
    const double sx = std::max(size.x, kCellSize);
    const double sy = std::max(size.y, kCellSize);
    const double sz = std::max(size.z, kCellSize);
    for (;;)
    {
        grid.nx = BalloonCells(sx, grid.size);
        grid.ny = BalloonCells(sy, grid.size);
        grid.nz = BalloonCells(sz, grid.size);
        // Balloons are meant to have a cell each, so the cell edge shrinks until there are enough:
        // 3 x 3 x 1 = 9 cells do not do for 12 balloons and another round follows. The product is
        // taken in 64 bits because three 32-bit counts could overflow.
        if (int64_t{grid.nx} * grid.ny * grid.nz >= count)
        {
            return grid;
        }
        grid.size *= kCellShrink;
    }
}

// The field owns the scene models whose ids it was given and takes them out of the scene with
// itself.
qz_scenery_balloonfield::~qz_scenery_balloonfield()
{
    qzsim_aircrafthost& host = qzsim::GetAircraftHost();
    for (const int32_t id : balloon_model_ids)
    {
        host.RemoveSceneModel(id);
    }
}

void qz_scenery_balloonfield::DeriveStartPosition()
{
    const qzvector3d& s = start_position;
    if (std::sqrt(s.x * s.x + s.y * s.y + s.z * s.z) >= kBalloonLeastStart)
    {
        return;
    }
    const double radians = contest_rotation * (std::numbers::pi / 180.0);
    const double back = 0.5 * contest_size.x;
    // At rotation 0 and a box of x size 40 the start lies 20 m from the centre towards negative y,
    // at rotation 90 it lies 20 m towards negative x. The height stays that of the contest
    // position.
    start_position = {contest_position.x - back * std::sin(radians), contest_position.y - back * std::cos(radians),
                      contest_position.z};
}

bool qz_scenery_balloonfield::AddBalloon(int32_t modelId, const qzstring& modelName)
{
    const uint64_t index = balloon_model_ids.GetCount();
    // The count before the push is the new balloon's index in the arrays as well. A full field
    // returns false without storing the id, so that model is not removed by the destructor.
    if (index >= uint64_t(kMaxBalloons))
    {
        return false;
    }
    balloon_model_ids.PushBack(modelId);
    m_Points[index] = PointsFor(modelName);
    m_Shown[index] = true;
    return true;
}

int32_t qz_scenery_balloonfield::GetPoints(int32_t balloon) const
{
    return balloon >= 0 && uint64_t(balloon) < balloon_model_ids.GetCount() ? m_Points[balloon] : 0;
}

bool qz_scenery_balloonfield::IsBalloonShown(int32_t balloon) const
{
    return balloon >= 0 && uint64_t(balloon) < balloon_model_ids.GetCount() && m_Shown[balloon];
}

void qz_scenery_balloonfield::Reset()
{
    ClearScores();
    PlaceBalloons();
}

void qz_scenery_balloonfield::PlaceBalloons()
{
    const qzsimplayer* pilot = qzsim::GetPlayer(0);
    if (pilot == nullptr)
    {
        PlaceBalloons(nullptr);
        return;
    }
    qzvector3d eye;
    qzvector3d forward;
    qz_extras_base::GetPilotEye(*pilot, eye, forward);
    PlaceBalloons(&eye);
}

void qz_scenery_balloonfield::PlaceBalloons(const qzvector3d* camera)
{
    number_of_balloons = std::min(number_of_balloons, kMaxBalloons);
    // A height below the marker means that it is to be found from the ground. The result is
    // written back, as is the enlarged box size below, so later calls start from these values.
    if (contest_position.z < qz_scenery_placedobject::kGroundMarker)
    {
        contest_position.z = qz_scenery_placedobject::GetGroundHeight(contest_position, true) + 1.0;
    }
    const qzmatrix3d frame = qz_scenery_gate::HeadingRotation(contest_rotation);
    const qzvector3d lateral{frame.m[0], frame.m[1], frame.m[2]};
    const qzvector3d forward{frame.m[3], frame.m[4], frame.m[5]};
    const qzvector3d up{frame.m[6], frame.m[7], frame.m[8]};
    contest_size = {std::max(contest_size.x, kCellSize), std::max(contest_size.y, kCellSize),
                    std::max(contest_size.z, kCellSize)};
    const qzvector3d& size = contest_size;
    const cells grid = ComputeCells(size, number_of_balloons);
    const double c = grid.size;
    const double clearance = kBalloonEyeClearance * std::sqrt(size.x * size.x + size.y * size.y + size.z * size.z);

    const auto cellOf = [](int32_t n, uint32_t x) { return int32_t(double(n) * double(x) / kBalloonDrawScale); };
    // Moves a balloon by up to a quarter cell either way: -2.5 to 2.5 for cells of 10. Balloons in
    // different cells thus stay at least half a cell apart along an axis in which their cells
    // differ.
    const auto jitter = [c](uint32_t x) { return double(x) * (c / 2.0) / kBalloonDrawScale - c / 4.0; };

    const int32_t count = int32_t(std::min<uint64_t>(balloon_model_ids.GetCount(), uint64_t(kMaxBalloons)));
    int64_t taken[kMaxBalloons] = {};
    int32_t takenCount = 0;
    int32_t draws = 0;
    balloons_left = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        qzvector3d world;
        int64_t cell = 0;
        for (;;)
        {
            // Each try takes six draws, three for the cell and three for the shift, and the
            // heading takes one more afterwards. Changing this order changes the layout that a
            // given state of the generator produces.
            const int32_t ix = cellOf(grid.nx, qzrandom_generator.Next());
            const int32_t iy = cellOf(grid.ny, qzrandom_generator.Next());
            const int32_t iz = cellOf(grid.nz, qzrandom_generator.Next());
            const double ox = ix * c + jitter(qzrandom_generator.Next()) - size.x / 2.0;
            const double oy = iy * c + jitter(qzrandom_generator.Next()) - size.y / 2.0;
            const double oz = iz * c + jitter(qzrandom_generator.Next());
            world = {contest_position.x + ox * lateral.x + oy * forward.x + oz * up.x,
                     contest_position.y + ox * lateral.y + oy * forward.y + oz * up.y,
                     contest_position.z + ox * lateral.z + oy * forward.z + oz * up.z};
            cell = ix + int64_t{grid.nx} * (iy + int64_t{grid.ny} * iz);
            // The draws are counted over all balloons of this call. Once the limit is passed the
            // place just drawn is taken unchecked, even in a used cell or near the eye, so the
            // loop ends also when no free cell is left.
            if (++draws > kCheckedDraws)
            {
                break;
            }
            // Only the filled part of taken is searched, since the zeros behind it would read as
            // cell 0 being in use.
            const bool used = std::find(taken, taken + takenCount, cell) != taken + takenCount;
            bool nearEye = false;
            if (camera != nullptr)
            {
                const qzvector3d d{world.x - camera->x, world.y - camera->y, world.z - camera->z};
                nearEye = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) < clearance;
            }
            if (!used && !nearEye)
            {
                break;
            }
        }
        taken[takenCount++] = cell;
        // A turn of x pi / 2^31 clockwise about the vertical: a heading in degrees.
        const double turn = double(qzrandom_generator.Next()) * 180.0 / kBalloonHalfDrawScale;
        // Gives UpdateScores a place to measure from if the balloon bursts before it was once seen
        // intact.
        m_LastPositions[i] = world;
        m_Shown[i] = true;
        ++balloons_left;
        if (qzsim_followedmodel* model = BalloonModel(balloon_model_ids[uint64_t(i)]))
        {
            model->SetPlacement(world, qz_scenery_gate::HeadingRotation(turn));
            model->SetVisible(true);
        }
    }
}

void qz_scenery_balloonfield::HideBalloons()
{
    for (uint64_t i = 0; i < balloon_model_ids.GetCount(); ++i)
    {
        m_Shown[i] = false;
        if (qzsim_followedmodel* model = BalloonModel(balloon_model_ids[i]))
        {
            model->SetVisible(false);
        }
    }
}

void qz_scenery_balloonfield::SetBuoyancy(double factor)
{
    const qzstring input("Lift.SetBuoyancyFactor");
    for (const int32_t id : balloon_model_ids)
    {
        qzsim_followedmodel* balloon = BalloonModel(id);
        if (const qzmodel* model = balloon != nullptr ? balloon->GetModel() : nullptr)
        {
            model->SetValue(input, factor);
        }
    }
}

void qz_scenery_balloonfield::UpdateScores(bool countdownRunning)
{
    const qzsim::active_player_slots slots = qzsim::GetActivePlayerSlots();
    for (uint64_t i = 0; i < balloon_model_ids.GetCount(); ++i)
    {
        const qzsim_followedmodel* balloon = BalloonModel(balloon_model_ids[i]);
        if (balloon == nullptr)
        {
            continue;
        }
        // While the balloon is whole its position is recorded on each pass; the distance to the
        // aircraft is later measured from the last one recorded and not from where the crashed
        // model is.
        if (balloon->GetCrashState() == 0)
        {
            m_LastPositions[i] = balloon->GetPosition();
            continue;
        }
        if (!m_Shown[i])
        {
            continue;
        }
        m_Shown[i] = false;
        if (qzsim_followedmodel* shown = BalloonModel(balloon_model_ids[i]))
        {
            shown->SetVisible(false);
        }
        --balloons_left;
        // Pilot 1 alone while fewer than two fly.
        const uint64_t candidates = slots.count < 2 ? 1 : slots.count;
        int32_t nearest = -1;
        double nearestDistance = 0.0;
        double reach = 0.0;
        for (uint64_t k = 0; k < candidates; ++k)
        {
            const int32_t slot = slots.count < 2 ? 0 : slots.slots[k];
            const qzsimplayer* player = qzsim::GetPlayer(slot);
            const qzsim_followedmodel* aircraft =
                player != nullptr ? qzsim::FindSceneModel(player->GetAircraftId()) : nullptr;
            if (aircraft == nullptr)
            {
                continue;
            }
            const qzvector3d at = aircraft->GetPosition();
            const qzvector3d& burst = m_LastPositions[i];
            const qzvector3d d{at.x - burst.x, at.y - burst.y, at.z - burst.z};
            const double distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
            // On equal distances the earlier candidate stays the nearest.
            if (nearest < 0 || distance < nearestDistance)
            {
                nearest = slot;
                nearestDistance = distance;
                reach = aircraft->GetReach();
            }
        }
        // The nearest aircraft alone is tested, against its own reach: one 2 m away with a reach
        // of 1.5 gets nothing, and neither does another at 3 m with a reach of 4. The balloon is
        // gone and balloons_left is lowered whether or not anyone scores.
        if (countdownRunning && nearest >= 0 && nearestDistance < reach)
        {
            total[nearest] += m_Points[i];
        }
    }
}
