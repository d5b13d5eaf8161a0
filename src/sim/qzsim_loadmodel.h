#pragma once
#include "core/strings/qzstring.h"

#include <cstdint>

class qzsimplayer;
class qzxglscene;

// Loading the models the simulator puts into the scene: a pilot's aircraft, launch aids and helpers, the
// display-only models of other pilots and playbacks, static contest objects, and bare geometry for windows. The
// scene's loader is reached through the installed qzsim_aircrafthost. Render thread, compute step idle.
namespace qzsim
{
// Replaces the pilot's aircraft by the model its settings name, the trainer when that cannot be loaded. 0: none
// could be loaded (the pilot then has no aircraft); 1: loaded, to be placed by the caller; 2: loaded and placed at
// the replaced aircraft's pose (keepPose, and the old one had not crashed).
int32_t LoadModel(qzsimplayer& pilot, bool keepPose);
// A launch aid or helper object in the first physics group; -1 when the scene loaded nothing.
int32_t LoadHelperObject(const qzstring& geometry, const qzstring& configuration, const qzstring& folder,
                         const qzstring& paintSubfolder, const qzstring& soundFolder);
// Another pilot's or a playback's aircraft by folder name, display-only and in no physics group; an unknown name
// is looked for in the trainer's folders. -1 when nothing loaded.
int32_t LoadRemoteModel(const qzstring& name, const qzstring& configuration, const qzstring& paintSubpath,
                        double sizeScale);
// A static object others collide with, in the second physics group only; -1 when nothing loaded.
int32_t LoadStaticObject(const qzstring& geometry, const qzstring& configuration, const qzstring& folder,
                         const qzstring& soundFolder);
// A mesh file into scene with collision meshes, the object shaders (and depth shaders when asked) and the default
// textures of the channels those shaders sample but the materials lack; false when the file held no objects.
bool LoadObjectGeometry(const qzstring& path, qzxglscene& scene, bool depthShaders);
// Its second half: collision meshes the geometries lack, two object shaders a patch (with normal map when its
// material has one) and its alpha flag from the first texture's type, and the depth shader when asked.
void AssignObjectShaders(qzxglscene& scene, bool depthShaders);
// Whether a name from settings, recordings or peers is one plain path component: not empty, no separators, no
// "..", no leading "." and no control characters.
bool IsPlainName(const qzstring& name);
// Whether a folder is relative, free of ".." and control characters (it may hold "/").
bool IsRelativeFolder(const qzstring& folder);
} // namespace qzsim
