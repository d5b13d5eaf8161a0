#pragma once
#include <cstdint>

// What the scene needs to know of the view it draws.
struct qzscene_viewinfo
{
    uint8_t main_view = 1;  // 1 for a view window or VR eye, 0 for a cube-map face
    int32_t view_index = 0; // the view pilot's viewer position: indexes the photo spheres
    // Pixels the target is high, given by the views that compose their sky from the impostor only when they stand
    // near enough to where its picture was drawn (a headset's eyes, cube-map faces); 0 for the desktop's views.
    int32_t sky_pixels = 0;
};
