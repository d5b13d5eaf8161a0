#pragma once

class qzscenery;
class qzstring;

// The current scenery, one at a time. Render thread, while no physics step runs.
namespace qzsim
{
// Null when none is loaded.
qzscenery* GetScenery();
// Unloads and deletes the current scenery, if any (its scene objects stay), and makes the record, or none, the
// current one. The scenery's owner from then on.
void SetScenery(qzscenery* scenery);
// Hands the current scenery's scene objects back to the scene, then unloads and deletes it.
void ReleaseScenery();
// Whether name + ".tsc" exists in "scenery/", else in the user data folder's "scenery/"; folder receives that
// folder ("scenery/" when neither has it).
bool FindSceneryFolder(const qzstring& name, qzstring& folder);
} // namespace qzsim
