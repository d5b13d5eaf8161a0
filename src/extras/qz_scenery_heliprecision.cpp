/*
 * Builds a helicopter precision course from a scenery record and manages the objects flown with
 * it. Read turns the stored points into world coordinates; BuildCourse then loads the marker
 * geometry, and LayOut derives the ground track, corridor edges, markers, flag places and gates
 * from those points and the level. AttachBalls hangs two balls under the first player's aircraft
 * and puts the flags where LayOut placed them, so it needs a finished layout; DetachBalls undoes
 * it. The balls and flags live as long as the course, while markers and gates are dropped and made
 * again with each layout.
 */
#include "extras/qz_scenery_heliprecision.h"

#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzmatrix3f.h"
#include "core/numerics/qzquaterniond.h"
#include "core/strings/qzstring_view.h"
#include "core/sys/qzsysdebug.h"
#include "file/qzfile.h"
#include "physics/bodies/hook.h"
#include "physics/bodies/rope.h"
#include "physics/model/qzmodel.h"
#include "physics/model/qzmodel_classtest.h"
#include "physics/model/qzmodel_crosslink.h"
#include "physics/model/qzuniverse.h"
#include "scene/qzscene.h"
#include "sim/qzsim_aircrafthost.h"
#include "sim/qzsim_followedmodel.h"
#include "sim/qzsim_loadmodel.h"
#include "sim/qzsim_placement.h"
#include "sim/qzsim_players.h"
#include "sim/qzsimplayer.h"
#include "world/qzscenery_chunktypes.h"
#include "xgl/geometry/qzxglgeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace
{
constexpr char kHeliModule[] = "qz_heli_precision";
// Track points are laid on the ground searched from this far above them, so a point a little below the terrain
// still finds it.
constexpr double kHeliGroundSearch = 5.0; // m
// A line marker part is this long at scale 1.
constexpr double kHeliLinePartLength = 5.0; // m

qzvector3f HeliSub(const qzvector3f& a, const qzvector3f& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

qzvector3f HeliAdd(const qzvector3f& a, const qzvector3f& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

qzvector3f HeliScale(const qzvector3f& a, float s)
{
    return {a.x * s, a.y * s, a.z * s};
}

// A zero vector has no direction, so the x axis stands in; without this, two coinciding track
// points would spread NaN through the layout.
qzvector3f HeliUnit(const qzvector3f& a)
{
    const float length = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
    return length > 0.0f ? HeliScale(a, 1.0f / length) : qzvector3f{1.0f, 0.0f, 0.0f};
}

qzvector3d HeliWide(const qzvector3f& a)
{
    return {a.x, a.y, a.z};
}

float HeliGround(const qzvector3f& p)
{
    return float(qz_scenery_placedobject::GetGroundHeight({p.x, p.y, p.z + kHeliGroundSearch}, false));
}

bool HeliLink(qzmodel& from, const qzstring& path, qzmodel& to, const qzstring& name)
{
    return from.LinkObjectProperty(path, to, name);
}

// Where a ball's centre goes when its rope is hung on the hook: straight under it with the rope at full length,
// so that the rope hangs at rest; where that would be under the ground, on the ground out along side (horizontal
// unit), the rope lying straight from the hook. top is the rope's point on the ball above its centre.
qzvector3d HeliBallPlace(const qzvector3d& hook, double length, double top, const qzvector3d& side, double ground)
{
    // The centre hangs the rope length plus top below the hook. With the hook at 0.8 m, a rope of
    // 1 m and top 0.1 m that is -0.3 m, under a ground at 0.
    const qzvector3d hanging = {hook.x, hook.y, hook.z - length - top};
    // top also serves as the distance from the centre down to the ball's underside.
    if (hanging.z - top >= ground)
    {
        return hanging;
    }
    // Height of the rope's point above the hook once the ball lies on the ground. In the example
    // it is 0.2 - 0.8 = -0.6, so the ball lies sqrt(1 - 0.36) = 0.8 m out with its centre at 0.1
    // m. The max covers a hook more than a rope length below that point: out is then 0 instead of
    // NaN.
    const double rise = ground + 2.0 * top - hook.z;
    const double out = std::sqrt(std::max(0.0, length * length - rise * rise));
    return {hook.x + out * side.x, hook.y + out * side.y, ground + top};
}

// The model's y axis (its left) along the ground; x when the model lies on its side.
qzvector3d HeliLeftSide(const qzmatrix3d& rotation)
{
    // Elements 3 and 4 are x and y of the matrix's second column, the y axis; leaving out z lays
    // it flat.
    const double x = rotation.m[3];
    const double y = rotation.m[4];
    const double length = std::sqrt(x * x + y * y);
    return length > 1e-6 ? qzvector3d{x / length, y / length, 0.0} : qzvector3d{1.0, 0.0, 0.0};
}

// Hangs the ball model's rope (named rope) on the hook and puts the ball where the rope holds it at rest; false
// when a link failed.
bool HeliHangBall(qzsim_followedmodel& ball, const qzstring& ropeName, const qzstring& bodyName, qzmodel& heliModel,
                  const qzstring& hookName, const qzvector3d& side)
{
    qzmodel* ballModel = ball.GetModel();
    rope* line = ballModel != nullptr ? qzuniverse_As<rope>(ballModel->FindComponent(ropeName)) : nullptr;
    const hook* holder = qzuniverse_As<hook>(heliModel.FindComponent(hookName));
    // Without both the rope and the hook, nothing is moved or linked.
    if (line == nullptr || holder == nullptr)
    {
        return false;
    }
    const qzvector3d at = holder->GetPosition();
    const qzsim::ground_height ground = qzsim::GetGroundHeight({at.x, at.y, at.z + kHeliGroundSearch}, false);
    const double top = ballModel->GetVector3(ropeName.Concat(qzstring(".FixedPoint1"))).z;
    // Where no ground is found the height is minus infinity, so HeliBallPlace takes its hanging
    // branch.
    const double groundHeight = ground.kind != 0 ? ground.height : -std::numeric_limits<double>::infinity();
    // The ball is moved before the links are made, so the rope is joined with its ends already
    // where HeliBallPlace wants them.
    ball.SetPlacement(HeliBallPlace(at, line->GetCurrentLength(), top, side, groundHeight), qzmatrix3d());
    // The second link is tried only when the first succeeds; after a failure the ball stays at its
    // new place.
    return HeliLink(*ballModel, ropeName.Concat(qzstring(".Body1")), *ballModel, bodyName) &&
           HeliLink(*ballModel, ropeName.Concat(qzstring(".Hook0")), heliModel, hookName);
}

// Calls Refresh on the components of a model whose links have just changed; a null model and null
// entries are passed over.
void HeliRefresh(qzmodel* model)
{
    if (model == nullptr)
    {
        return;
    }
    for (qzuniverse* component : model->GetComponents())
    {
        if (component != nullptr)
        {
            component->Refresh();
        }
    }
}

// An id for which no scene model is found does nothing.
void HeliShow(int32_t id, bool shown)
{
    if (qzsim_followedmodel* model = qzsim::FindSceneModel(id))
    {
        model->SetVisible(shown);
    }
}

bool HeliStartsWith(const qzstring_u8& name, const char* prefix)
{
    const uint64_t n = std::char_traits<char>::length(prefix);
    // Names shorter than the prefix are rejected first, so the loop stays inside the name.
    if (name.GetLength() < n)
    {
        return false;
    }
    for (uint64_t i = 0; i < n; ++i)
    {
        if (name[i] != prefix[i])
        {
            return false;
        }
    }
    return true;
}
} // namespace

// A level outside the table takes the nearest entry. A track width of 4 m becomes 10 m, 6 m and 4
// m at levels 0, 1 and 2.
double qz_scenery_heliprecision::GetCorridorFactor(int32_t level)
{
    static constexpr double kFactors[kLevels] = {2.5, 1.5, 1.0};
    return kFactors[std::clamp(level, 0, kLevels - 1)];
}

// Turns the point about z, clockwise for a positive rotation, then shifts it by the start's x and
// y. With 90 degrees, the point (0, 10) has cosine 0 and sine -1 and becomes (10, 0) before the
// shift. start.z is not added: z stays the point's own, and LayOut uses it only as the height from
// which to look for the ground.
qzvector3f qz_scenery_heliprecision::ToTrack(const qzvector3f& point, double rotation, const qzvector3d& start)
{
    const float theta = float(-rotation * std::numbers::pi / 180.0);
    const float c = std::cos(theta);
    const float s = std::sin(theta);
    return {point.x * c - point.y * s + float(start.x), point.x * s + point.y * c + float(start.y), point.z};
}

// Returns a new course that the caller owns, or null when the record has fewer than two points.
// Markers and gates are not made here; that is left to BuildCourse.
qz_scenery_heliprecision* qz_scenery_heliprecision::Read(const qzfile_chunkref& record)
{
    qzfile& file = *record.file;
    qztree_node* node = record.node;
    const qzscenery_chunktypes& types = qzscenery_chunktypes::Get();
    const uint64_t vector3f = qzfile::GetTypeId(qzstring("qzvector3f"));

    qzstring courseName;
    if (node->data != nullptr && node->data->m_TypeId == types.string8 && node->data->m_Value != nullptr)
    {
        courseName = *static_cast<const qzstring*>(node->data->m_Value);
    }
    // The points come first: a course without two of them is never built, so its objects are never loaded.
    qzlist<qzvector3f> points;
    // Both flag lists run parallel to the points, one entry for each at the same index; LayOut
    // relies on that.
    qzlist<bool> crosses;
    qzlist<bool> arrows;
    const uint64_t pointKey = qzstring_view("track_position").GetHash().value;
    for (qztree_node* child = file.FindChild(node, pointKey); child != nullptr; child = file.FindNextSibling(child))
    {
        qzvector3f point{0.0f, 0.0f, 0.0f};
        if (child->data != nullptr && child->data->m_TypeId == vector3f && child->data->m_Value != nullptr)
        {
            point = *static_cast<const qzvector3f*>(child->data->m_Value);
        }
        else
        {
            // A point without a usable vector is counted as an error but still kept, at the
            // origin, so the three lists stay equally long.
            file.AddError();
        }
        bool cross = false;
        bool arrow = false;
        file.GetValue(child, qzstring_view("pirouette").GetHash().value, types.boolean, cross);
        file.GetValue(child, qzstring_view("arrow").GetHash().value, types.boolean, arrow);
        points.PushBack(point);
        crosses.PushBack(cross);
        arrows.PushBack(arrow);
    }
    if (points.GetCount() < 2)
    {
        qzsysdebug::Debug(true, kHeliModule, "(heli_precision '%s': %d track positions, at least 2 needed; dropped)\n",
                          courseName, int32_t(points.GetCount()));
        return nullptr;
    }

    auto* course = new qz_scenery_heliprecision();
    course->name = courseName;
    // The record's value is read as a float64 while the course keeps a float, so a double carries
    // it across, starting from the course's default.
    double width = course->track_width;
    file.GetValue(node, qzstring_view("line_geometry_name").GetHash().value, types.string8, course->line_geometry_name);
    file.GetValue(node, qzstring_view("start_position").GetHash().value, types.vector3d, course->start_position);
    file.GetValue(node, qzstring_view("contest_rotation").GetHash().value, types.float64, course->contest_rotation);
    file.GetValue(node, qzstring_view("viewer_position").GetHash().value, types.vector3d, course->viewer_position);
    file.GetValue(node, qzstring_view("pano").GetHash().value, types.int32, course->pano);
    file.GetValue(node, qzstring_view("track_width").GetHash().value, types.float64, width);
    // The key's text is hashed, so its spelling has to match the record's; changing a letter here
    // would look up a different value.
    file.GetValue(node, qzstring_view("minumum_time").GetHash().value, types.float64, course->minumum_time);
    file.GetValue(node, qzstring_view("available_time").GetHash().value, types.float64, course->available_time);
    file.GetValue(node, qzstring_view("flags").GetHash().value, types.int32, course->flags);
    file.GetValue(node, qzstring_view("default_points").GetHash().value, types.int32, course->default_points);
    file.GetValue(node, qzstring_view("points_per_second").GetHash().value, types.int32, course->points_per_second);
    file.GetValue(node, qzstring_view("points_per_pirouette").GetHash().value, types.int32,
                  course->points_per_pirouette);
    file.GetValue(node, qzstring_view("penalty_for_mistake").GetHash().value, types.int32, course->penalty_for_mistake);
    file.GetValue(node, qzstring_view("bonus_for_perfect_flight").GetHash().value, types.int32,
                  course->bonus_for_perfect_flight);
    course->track_width = float(width);
    // Has to follow the reading of the start position and the rotation, since ToTrack needs both.
    for (uint64_t i = 0; i < points.GetCount(); ++i)
    {
        course->track_positions.PushBack(ToTrack(points[i], course->contest_rotation, course->start_position));
    }
    course->pirouette_flags = crosses;
    course->arrow_flags = arrows;
    return course;
}

qz_scenery_heliprecision::qz_scenery_heliprecision()
{
    LoadContestObjects();
}

// Markers and gates go first, then the balls and flags are taken out of the scene; a negative id
// is skipped.
qz_scenery_heliprecision::~qz_scenery_heliprecision()
{
    DestroyBuilt();
    qzsim_aircrafthost& host = qzsim::GetAircraftHost();
    for (const int32_t id : {red_ball_id, blue_ball_id, flag_ids[0], flag_ids[1], flag_ids[2], flag_ids[3]})
    {
        if (id >= 0)
        {
            host.RemoveSceneModel(id);
        }
    }
}

// Runs once, from the constructor. The objects are hidden straight away and stay so until
// AttachBalls shows them.
void qz_scenery_heliprecision::LoadContestObjects()
{
    const qzstring balls("balls");
    const qzstring ballFolder("objects/heli_precision");
    const qzstring sounds("sound/");
    red_ball_id = qzsim::LoadHelperObject(balls, qzstring("rope_red_ball"), ballFolder, qzstring(), sounds);
    blue_ball_id = qzsim::LoadHelperObject(balls, qzstring("rope_blue_ball"), ballFolder, qzstring(), sounds);
    HeliShow(red_ball_id, false);
    HeliShow(blue_ball_id, false);
    const qzstring pole("flagpole_mini");
    const qzstring flagFolder("objects/flag");
    for (int32_t i = 0; i < 4; ++i)
    {
        // Flags 0 and 1 belong to the start, 2 and 3 to the finish, the same order in which LayOut
        // fills m_FlagPositions.
        flag_ids[i] = qzsim::LoadStaticObject(
            pole, i < 2 ? qzstring("flag_mini_contest") : qzstring("flag_mini_finish"), flagFolder, sounds);
        HeliShow(flag_ids[i], false);
    }
}

double qz_scenery_heliprecision::GetBest() const
{
    return bests[std::clamp(level, 0, kLevels - 1)];
}

// Records a value only if it beats the current level's best by more than kBestMargin; the return
// value tells whether it was stored.
bool qz_scenery_heliprecision::TrySetBest(double value)
{
    double& levelBest = bests[std::clamp(level, 0, kLevels - 1)];
    if (value > levelBest + kBestMargin)
    {
        levelBest = value;
        return true;
    }
    return false;
}

bool qz_scenery_heliprecision::LoadLineGeometry()
{
    // The part lists and the start and finish pointers refer to geometries of this scene, so they
    // are emptied together with it.
    m_LineScene.Clear();
    m_LineParts.Clear();
    m_ArrowParts.Clear();
    m_CrossParts.Clear();
    m_StartPart = nullptr;
    m_FinishPart = nullptr;
    const qzstring path = qzstring("objects/").Concat(line_geometry_name).Concat(qzstring(".qzb"));
    // A failed load does not stop the course: with no parts LayOut places no markers but still
    // makes the gates and flag places.
    if (!qzsim::LoadObjectGeometry(path, m_LineScene, false))
    {
        qzsysdebug::Debug(true, kHeliModule, "(no marker geometry in '%s': the course has no markers)\n", path);
        m_LineScene.Clear();
        return false;
    }
    qzsysdebug::Debug(false, kHeliModule, "Loaded Heli-Precision Line Geometry '%s'\n", path);
    SortLineParts();
    return true;
}

// Sorts the scene's geometries by the beginning of their names, case-sensitively; other names are
// passed over. Lines, arrows and crosses are pools to draw from, while of several starts or
// finishes the last one is kept.
void qz_scenery_heliprecision::SortLineParts()
{
    m_LineParts.Clear();
    m_ArrowParts.Clear();
    m_CrossParts.Clear();
    m_StartPart = nullptr;
    m_FinishPart = nullptr;
    for (qzxglgeometry_base* base : m_LineScene.geometries)
    {
        auto* geometry = static_cast<qzxglgeometry*>(base);
        const qzstring_u8& partName = geometry->GetName();
        if (HeliStartsWith(partName, "line"))
        {
            m_LineParts.PushBack(geometry);
        }
        else if (HeliStartsWith(partName, "arrow"))
        {
            m_ArrowParts.PushBack(geometry);
        }
        else if (HeliStartsWith(partName, "cross"))
        {
            m_CrossParts.PushBack(geometry);
        }
        else if (HeliStartsWith(partName, "start"))
        {
            m_StartPart = geometry;
        }
        else if (HeliStartsWith(partName, "finish"))
        {
            m_FinishPart = geometry;
        }
    }
}

// m_Gates holds owning raw pointers, hence the delete. A second call finds both lists empty and
// does nothing, so BuildCourse and LayOut can both start with it.
void qz_scenery_heliprecision::DestroyBuilt()
{
    m_Markers.Clear();
    for (qz_scenery_gate* gate : m_Gates)
    {
        delete gate;
    }
    m_Gates.Clear();
}

// The geometry is loaded again for each build, because LayOut uses up the sorted parts and draping
// changes their vertices. The old markers are dropped before the scene their parts came from is
// cleared.
void qz_scenery_heliprecision::BuildCourse()
{
    DestroyBuilt();
    LoadLineGeometry();
    LayOut();
}

// Takes the last part off the given list, turns it by angle in radians about z, scales it and
// drapes it on the ground. The caller's list shrinks by one each time; once it is empty, further
// markers are simply left out.
void qz_scenery_heliprecision::PlaceMarker(qzlist<qzxglgeometry*>& parts, const qzvector3f& at, double angle,
                                           const qzvector3f& scale)
{
    if (parts.GetCount() == 0)
    {
        return;
    }
    // Each marker drapes its own part: the placing changes the part's vertices.
    qzxglgeometry* part = parts.Back();
    parts.PopBack();
    qzlist<qzxglgeometry*> one;
    one.PushBack(part);
    const qzmatrix3f turn = qzmatrix3f::FromAxisAngle(float(angle), qzvector3f{0.0f, 0.0f, 1.0f});
    qz_scenery_placedobject marker;
    // A part that could not be placed is still used up; it does not return to the list.
    if (marker.PlaceOnGround(part, at, turn, scale, 0.0f))
    {
        m_Markers.PushBack(std::move(marker));
    }
}

// Recomputes what follows from the track points and the level. The corridor width is fixed here,
// so a changed level reaches edges, markers, flag places and gates only with the next layout.
void qz_scenery_heliprecision::LayOut()
{
    DestroyBuilt();
    m_Track.Clear();
    m_Directions.Clear();
    m_Sides.Clear();
    m_Edges[0].Clear();
    m_Edges[1].Clear();
    const uint64_t n = track_positions.GetCount();
    if (n < 2)
    {
        return;
    }
    for (const qzvector3f& point : track_positions)
    {
        // x and y are kept, while z is replaced by the ground height found there.
        m_Track.PushBack({point.x, point.y, HeliGround(point)});
    }
    for (uint64_t i = 0; i + 1 < n; ++i)
    {
        const qzvector3f d = HeliUnit(HeliSub(m_Track[i + 1], m_Track[i]));
        m_Directions.PushBack(d);
        // Horizontal, pointing to the right of travel: the direction (0, 1) gives the side (1, 0).
        m_Sides.PushBack({d.y, -d.x, 0.0f});
    }
    // The last interval's values are repeated so that index n - 1 is valid too. At the last point
    // the bend is therefore zero and the edges end square to the track.
    m_Directions.PushBack(m_Directions.Back());
    m_Sides.PushBack(m_Sides.Back());

    const float factor = float(GetCorridorFactor(level));
    // w is the full corridor width and h its half: a track width of 4 m at level 1 gives 6 m and 3
    // m.
    const float w = factor * track_width;
    const float h = 0.5f * w;

    // Edge lines: at a corner the edge points move along the new direction so that both edges meet at the bisector.
    qzvector3f left = HeliAdd(m_Track[0], HeliScale(m_Sides[0], h));
    qzvector3f right = HeliSub(m_Track[0], HeliScale(m_Sides[0], h));
    m_Edges[0].PushBack(left);
    m_Edges[1].PushBack(right);
    // Stretches one line part between two points and centres it on their middle: a 12 m edge gets
    // the scale 12 / 5 = 2.4.
    const auto line = [this](const qzvector3f& a, const qzvector3f& b)
    {
        const qzvector3f mid = HeliScale(HeliAdd(a, b), 0.5f);
        const qzvector3f ab = HeliSub(b, a);
        const float length = std::sqrt(ab.x * ab.x + ab.y * ab.y + ab.z * ab.z);
        PlaceMarker(m_LineParts, mid, std::atan2(ab.y, ab.x), {float(length / kHeliLinePartLength), 1.0f, 1.0f});
    };
    for (uint64_t k = 1; k < n; ++k)
    {
        const qzvector3f& dk = m_Directions[k];
        const qzvector3f& dp = m_Directions[k - 1];
        // Rounding can push the dot product of two unit vectors just past 1, where acos would
        // return NaN.
        const float c = std::clamp(dk.x * dp.x + dk.y * dp.y + dk.z * dp.z, -1.0f, 1.0f);
        const float alpha = std::acos(c);
        // Positive for a bend to the right or none, negative for a bend to the left.
        const float sigma = dk.x * dp.y - dp.x * dk.y >= 0.0f ? 1.0f : -1.0f;
        // How far the edge points shift along the new direction. For a 90 degree right bend from
        // (0, 1) to (1, 0) at the origin with h = 2, t is 2, which gives (2, -2) on the inside and
        // (-2, 2) on the outside.
        const float t = sigma * h * std::tan(alpha / 2.0f);
        const qzvector3f nextLeft = HeliAdd(HeliAdd(m_Track[k], HeliScale(m_Sides[k], h)), HeliScale(dk, t));
        const qzvector3f nextRight = HeliSub(HeliSub(m_Track[k], HeliScale(m_Sides[k], h)), HeliScale(dk, t));
        line(nextLeft, left);
        line(nextRight, right);
        left = nextLeft;
        right = nextRight;
        m_Edges[0].PushBack(left);
        m_Edges[1].PushBack(right);
    }

    if (m_StartPart != nullptr)
    {
        // PlaceMarker takes its part from a list, so the single start part gets one of its own.
        // Its y scale w spreads it across the corridor.
        qzlist<qzxglgeometry*> start;
        start.PushBack(m_StartPart);
        PlaceMarker(start, m_Track[0], std::atan2(m_Directions[0].y, m_Directions[0].x), {1.0f, w, 1.0f});
    }
    if (m_FinishPart != nullptr)
    {
        qzlist<qzxglgeometry*> finish;
        finish.PushBack(m_FinishPart);
        const qzvector3f& d = m_Directions[n - 2];
        PlaceMarker(finish, m_Track[n - 1], std::atan2(d.y, d.x), {w, w, 1.0f});
    }
    // Stops before the last point: no interval starts there, so its cross and arrow flags are not
    // looked at.
    for (uint64_t k = 0; k + 1 < n; ++k)
    {
        const double angle = std::atan2(m_Directions[k].y, m_Directions[k].x);
        if (pirouette_flags[k])
        {
            PlaceMarker(m_CrossParts, m_Track[k], angle, {1.0f, 1.0f, 1.0f});
        }
        // The cross marks the track point itself, the arrow the middle of the interval that starts
        // there.
        if (arrow_flags[k])
        {
            PlaceMarker(m_ArrowParts, HeliScale(HeliAdd(m_Track[k], m_Track[k + 1]), 0.5f), angle, {1.0f, 1.0f, 1.0f});
        }
    }

    // The flags stand 0.75 w from the centre line: a quarter of w outside the edges, and exactly
    // at the ends of the 1.5 w wide start gate.
    const float f = 0.75f * w;
    const qzvector3f flagPoints[4] = {
        HeliAdd(m_Track[0], HeliScale(m_Sides[0], f)), HeliSub(m_Track[0], HeliScale(m_Sides[0], f)),
        HeliAdd(m_Track[n - 1], HeliScale(m_Sides[n - 2], f)), HeliSub(m_Track[n - 1], HeliScale(m_Sides[n - 2], f))};
    for (int32_t i = 0; i < 4; ++i)
    {
        m_FlagPositions[i] = {flagPoints[i].x, flagPoints[i].y, HeliGround(flagPoints[i])};
    }

    // Two gates an interval: where the interval's straight starts and where it ends, so that cutting a corner
    // misses a gate. The first and last are the wider start and finish lines.
    for (uint64_t i = 0; i + 1 < n; ++i)
    {
        const qzvector3f& d = m_Directions[i];
        const qzvector3d forward = HeliWide(d);
        const qzvector3d lateral = {d.y, -d.x, 0.0};
        auto* first = new qz_scenery_gate();
        auto* second = new qz_scenery_gate();
        // The start gate stands on the first point itself and is as tall as it is wide; the other
        // gates take kGateHeight.
        if (i == 0)
        {
            first->Init(HeliWide(m_Track[0]), forward, lateral, 1.5 * w, 1.5 * w, qz_scenery_gate::kOtherContest, 0.0);
        }
        else
        {
            // Set h past the corner, clear of the bend: with w = 6 m the gate stands 3 m into the
            // interval.
            first->Init(HeliWide(HeliAdd(m_Track[i], HeliScale(d, h))), forward, lateral, w, kGateHeight,
                        qz_scenery_gate::kOtherContest, 0.0);
        }
        // The wide finish needs at least two intervals. On a course of two points i is 0 here, so
        // the end gate has the normal width and stands h before the last point.
        if (i == n - 2 && i >= 1)
        {
            second->Init(HeliWide(m_Track[i + 1]), forward, lateral, 1.5 * w, kGateHeight,
                         qz_scenery_gate::kOtherContest, 0.0);
        }
        else
        {
            second->Init(HeliWide(HeliSub(m_Track[i + 1], HeliScale(d, h))), forward, lateral, w, kGateHeight,
                         qz_scenery_gate::kOtherContest, 0.0);
        }
        // The numbers follow the flying order and equal the index in m_Gates: interval 2 holds
        // gates 4 and 5.
        first->number = int32_t(2 * i);
        second->number = int32_t(2 * i + 1);
        m_Gates.PushBack(first);
        m_Gates.PushBack(second);
    }

    // The markers are new scene objects: the contest cell grid has to know them.
    if (qzscene* scene = qzscene::GetCurrent())
    {
        scene->BuildCellGrid(true);
    }
}

// Hangs the balls under player 0's aircraft and puts up the flags. It begins with DetachBalls, so
// a repeated call drops the old links before making new ones.
void qz_scenery_heliprecision::AttachBalls()
{
    DetachBalls();
    qzsimplayer* pilot = qzsim::GetPlayer(0);
    qzsim_followedmodel* heli = pilot != nullptr ? qzsim::FindSceneModel(pilot->GetAircraftId()) : nullptr;
    qzsim_followedmodel* red = qzsim::FindSceneModel(red_ball_id);
    qzsim_followedmodel* blue = qzsim::FindSceneModel(blue_ball_id);
    qzmodel* heliModel = heli != nullptr ? heli->GetModel() : nullptr;
    bool linked = false;
    if (heliModel != nullptr && red != nullptr && blue != nullptr)
    {
        // The red ball hangs from the left skid, the blue one from the right; on the ground each lies out on its
        // own side, clear of the skids.
        const qzvector3d left = HeliLeftSide(qzmatrix3d::FromQuaternion(heli->GetOrientation()));
        const qzvector3d right = {-left.x, -left.y, 0.0};
        // Each side is tried on its own before the results are combined, so a failure on the left
        // does not keep the right ball from being hung.
        const bool leftLinked =
            HeliHangBall(*red, qzstring("Rope1"), qzstring("Ball1"), *heliModel, qzstring("SkidLeftHook"), left);
        const bool rightLinked =
            HeliHangBall(*blue, qzstring("Rope2"), qzstring("Ball2"), *heliModel, qzstring("SkidRightHook"), right);
        linked = leftLinked && rightLinked;
        // The balls are shown only when both hang; otherwise they stay hidden as DetachBalls left
        // them.
        if (linked)
        {
            // The ropes lay themselves out between their new holders.
            HeliRefresh(red->GetModel());
            HeliRefresh(blue->GetModel());
            red->SetVisible(true);
            blue->SetVisible(true);
        }
    }
    if (!linked)
    {
        qzsysdebug::Debug(true, kHeliModule, "failed to connect Ropes to Heli\n");
    }
    // The flags do not depend on the ropes and are put up even when linking failed.
    if (flags != 0)
    {
        for (int32_t i = 0; i < 4; ++i)
        {
            if (qzsim_followedmodel* flag = qzsim::FindSceneModel(flag_ids[i]))
            {
                // Hidden while it is moved, then shown at its new place.
                flag->SetVisible(false);
                flag->SetPlacement(m_FlagPositions[i], qzmatrix3d());
                flag->SetVisible(true);
            }
        }
    }
}

// The balls stay loaded, only unlinked and hidden, so AttachBalls can hang them again. A ball
// without a model has no links to remove but is hidden all the same.
void qz_scenery_heliprecision::DetachBalls()
{
    for (const int32_t id : {red_ball_id, blue_ball_id})
    {
        if (qzsim_followedmodel* ball = qzsim::FindSceneModel(id))
        {
            if (ball->GetModel() != nullptr)
            {
                qzmodel_RemoveLinks(ball->GetModel());
            }
            ball->SetVisible(false);
        }
    }
    if (flags != 0)
    {
        for (const int32_t id : flag_ids)
        {
            HeliShow(id, false);
        }
    }
}

// Solid is switched off whether the markers are shown or hidden, so showing them does not make
// them obstacles.
void qz_scenery_heliprecision::SetPartsVisible(bool visible)
{
    for (qz_scenery_placedobject& marker : m_Markers)
    {
        marker.SetVisible(visible);
        marker.SetSolid(false);
    }
}
