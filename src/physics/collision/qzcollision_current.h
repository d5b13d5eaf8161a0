#pragma once

class qzcollision;

// The static collision world of the loaded scenery, which the contact records gather from. The scenery loader
// sets it when the world stands and clears it before the world goes; null while no scenery is loaded. Changed
// only while no physics step runs.
qzcollision* qzcollision_GetCurrent();
void qzcollision_SetCurrent(qzcollision* world);
