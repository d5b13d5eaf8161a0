#pragma once
#include "sim/views/qzview_no_model.h"

// The pilot-posed view with a head-up display: a wider window shifted down, so the display sits in the upper
// part. No ground check: the pilot's eye point is already clear of it. Owned by the pilot; render thread only.
class qzview_hud : public qzview_no_model
{
public:
    qzview_hud();

    void ZoomStep(double step) override;
    void Update(double aspect, double dt, qzview_groundquery ground) override;
};
