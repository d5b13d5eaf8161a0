#pragma once
#include <cstdint>

class qzgraphics;

// One point light of a placed model: its ID from the scene's object pool and the visual node that carries it.
// The scene keeps these while a point-light renderer exists; render thread.
struct qzscene_pointlight
{
    int32_t id = -1;
    qzgraphics* node = nullptr; // not owned; the model's
    uint8_t enabled = 1;
};
