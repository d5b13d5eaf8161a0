/*
 * Stores the resting position of each axis as its centre. Ticks only display the calibrated
 * values; the centres are computed once, in OnNext, from the ranges step 1 left in the controller.
 */
#include "sim/gui/qzeasystep2.h"

#include "gui/widgets/qzguipicture.h"
#include "input/qzcontroller_rc.h"
#include "sim/gui/qzeasycalibration.h"
#include "xgl/textures/qztexture_ref.h"

#include <cstdlib>

namespace
{
constexpr int kCenterPictureSize = 320;
} // namespace

qzeasystep2::qzeasystep2(qzeasycalibration* wizard)
    : qzguieasystep(wizard, 2)
{
}

void qzeasystep2::Open()
{
    qzguipicture* overlay = GetOverlay();
    const qztexture_ref& center = qzeasysetup_GetPicture(kEasyPictureCenter, CheckedLayout());
    if (overlay != nullptr && !center.IsEmpty())
    {
        overlay->SetTexture(center, kCenterPictureSize, kCenterPictureSize);
    }
    qzguieasystep::Open();
    // The first tick shows the columns of the channels there are.
    for (int32_t c = 0; c < kChannelBars; ++c)
    {
        GetChannelColumn(c)->Close();
    }
}

void qzeasystep2::OnChildEvent(qzguiobject* sender)
{
    if (sender == nullptr && CommonTick())
    {
        ShowCalibratedValues();
    }
}

int32_t qzeasystep2::CenterFor(const qzcontroller_rc::calibration& c, int32_t raw)
{
    // With a range of 1000..2000, a reading of 1950 is 50 from the end and yields 1500, while 1490
    // is kept as it is. A distance of exactly kEndZone is kept too. The differences are taken in
    // 64 bits so extreme readings cannot overflow.
    if (std::llabs(int64_t(raw) - c.raw_max) < kEndZone || std::llabs(int64_t(raw) - c.raw_min) < kEndZone)
    {
        return int32_t((int64_t(c.raw_min) + int64_t(c.raw_max)) / 2);
    }
    return raw;
}

void qzeasystep2::OnNext()
{
    if (qzcontroller_rc* controller = GetController())
    {
        // Update runs once ahead of the loop, so every centre comes from a reading taken after it.
        controller->Update();
        const int32_t count = BarChannelCount();
        for (int32_t c = 0; c < count; ++c)
        {
            // Buttons have no resting centre to measure, so they keep the midpoint stored by step
            // 1.
            if (controller->IsButtonChannel(c))
            {
                continue;
            }
            qzcontroller_rc::calibration calibration = controller->GetCalibration(c);
            calibration.raw_center = CenterFor(calibration, controller->GetRawValue(c));
            controller->SetCalibration(c, calibration);
        }
    }
    GetWizard()->NextStep();
    Close();
}
