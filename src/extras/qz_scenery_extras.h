#pragma once

// The contest geometry of the loaded scenery. For now only the program-wide Show Helpers flag: the contest
// windows set it from their check box and every contest object clears it when it is made; helper objects are
// shown only while it is set. Render thread only.
class qz_scenery_extras
{
public:
    static inline bool show_helpers = false;
};
