#pragma once
#include "core/numerics/qzvector3d.h"
#include "core/strings/qzstring.h"
#include "renderer/qzrenderer_records.h"

#include <cstdint>
#include <vector>

class qzcamera;
class qzrenderer_framebuffer;
class qzrenderer_state;
class qzsimplayer;

// One other pilot of a multiplayer session as its tag shows it: colour index into the tag colours, the scene
// model of its aircraft (-1: none), its name, where it is and how fast it moves, and whether it is shown.
struct qzsim_playertag
{
    int32_t colour_index = 0;
    int32_t model_id = -1;
    char name[32] = {};  // at most 31 characters, zero-terminated
    qzvector3d position; // m, world frame
    qzvector3d velocity; // m/s
    bool shown = true;
};

// The two overlays drawn into each desktop view after the scene: the tags of the other pilots of a session and
// the marker of the stick position mouse steering makes. The session code lives above the simulator core, so the
// program installs the source of the tags; without one there are none. Render thread.
namespace qzsim_overlays
{
using tag_source = void (*)(std::vector<qzsim_playertag>& tags);

void SetTagSource(tag_source source);
std::vector<qzsim_playertag> GetTags();

// The tag colour of a colour index; an index outside the table takes the nearest end of it.
const float* GetTagColour(int32_t index);

// Copies a name into a tag, cut after 31 characters.
void SetTagName(qzsim_playertag& tag, const char* name, uint64_t maxCount);

// Where a tag's lines are centred (x) and where its bottom line stands (y), in pixels of a target counted from
// the bottom left. A position behind the camera sticks to the edges on its own side. x stays within half the
// widest tag of the left edge and one widest tag of the right one; y leaves three lines above the anchor.
struct tag_anchor
{
    float x = 0.0f;
    float y = 0.0f;
};

tag_anchor ComputeTagAnchor(const qzcamera& camera, const qzvector3d& position, double targetWidth, double targetHeight,
                            double widestText, double lineHeight);

// The four lines from the bottom up: distance, speed, aircraft, pilot. units non-zero reads in feet.
struct tag_lines
{
    qzstring line[4];
};

tag_lines FormatTagLines(double distance, double speed, int32_t units, const qzstring& aircraft, const qzstring& pilot);

// The marker's square of side 0.04 around (x, y) as a triangle strip {x, y, u, v}.
void ComputeMarkerQuad(float x, float y, qzrenderer_vertex2 out[4]);
// The cross at the view's centre and the circle at 0.1 × (aileron, elevator); a stick value that is not a number
// counts as centred.
void ComputeMarkerQuads(float aileron, float elevator, qzrenderer_vertex2 cross[4], qzrenderer_vertex2 circle[4]);
} // namespace qzsim_overlays

namespace qzsim
{
// Tags of the other pilots of the pilot's session in its view, when it takes part in one and shows tags.
void DrawMultiplayerLabels(qzrenderer_state* ctx, const qzrenderer_framebuffer& target, const qzcamera& camera,
                           qzsimplayer& pilot, int32_t units);
// The stick position of the pilot's mouse steering, when it steers with the mouse, the setting shows it and the
// simulation runs.
void DrawMouseSteeringMarker(qzrenderer_state* ctx, const qzrenderer_framebuffer& target, qzsimplayer& pilot);
} // namespace qzsim
