#pragma once
#include "sim/qzsim_overlays.h"

#include <vector>

// The view overlays' tag source: one tag per network player that has its simulator part, in list order, with
// where its model last was, its name, its aircraft and the colour of its id. Thread of the frame.
void simnet_ListPlayerTags(std::vector<qzsim_playertag>& out);
