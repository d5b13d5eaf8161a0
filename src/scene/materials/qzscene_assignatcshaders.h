#pragma once

class qzxglpatch;

// Gives a scenery patch drawn with alpha to coverage its shaders: "terrain_atc" in the colour passes 1, 0, 3 and
// 4 (built, loaded and keyed in that order), and in the shadow depth pass 2 "depth_onlytex" when the first
// texture of its material has an alpha channel, else "depth_onlynotex". The patch's blend byte tells the same.
// Replaced shaders are deleted. Called by the scenery loading for objects named "__atc"; render thread.
void qzscene_AssignAtcShaders(qzxglpatch& patch);
