#pragma once

// A pose in the VR system's frame (m; X forward, Y left, Z up): a position and a rotation whose rows are the
// object's forward, left and up axes in the parent frame. Identity at the origin by default. Plain value.
struct qzsysvr_pose
{
    double position[3] = {0.0, 0.0, 0.0};
    double rotation[3][3] = {{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}};
};
