/*
 * Records how far each controller channel travels and turns that into its calibration range. Each
 * timer tick copies a channel's calibration, widens it through Record and writes it back, then
 * tints the bars from the stored marks. The uncalibrated mark links the methods: Record clears it,
 * OnNext sets it to the standard-range value for axes that stayed still, and OnCancel looks for
 * that value to undo the guess. OnOK is reached directly from OnNext or through the warning, and
 * only there is the controller marked calibrated.
 */
#include "sim/gui/qzeasystep1.h"

#include "gui/base/qzguiwindow.h"
#include "gui/widgets/qzguipicture.h"
#include "input/qzcontroller_rc.h"
#include "sim/gui/qzeasycalibration.h"
#include "xgl/textures/qztexture_ref.h"

namespace
{
constexpr int kMovePictureSize = 320;
constexpr qzvector4f kStep1UnmovedTint{1.0f, 0.0f, 0.0f, 0.5f};
constexpr qzvector4f kStep1Plain{1.0f, 1.0f, 1.0f, 1.0f};
constexpr int32_t kStep1Moved = 0;
constexpr int32_t kStep1Unmoved = 1;
constexpr int32_t kStep1StandardRange = 2;
constexpr int32_t kStep1ButtonMin = 0;
constexpr int32_t kStep1ButtonMax = 65536;

int32_t Step1Midpoint(int32_t low, int32_t high)
{
    // The sum is formed in 64 bits because two large int32 ends could overflow; 0 and 65536 give
    // 32768.
    return int32_t((int64_t(low) + int64_t(high)) / 2);
}
} // namespace

qzeasystep1::qzeasystep1(qzeasycalibration* wizard)
    : qzguieasystep(wizard, 1)
{
}

void qzeasystep1::Open()
{
    qzguipicture* overlay = GetOverlay();
    const qztexture_ref& move = qzeasysetup_GetPicture(kEasyPictureMove, CheckedLayout());
    if (overlay != nullptr && !move.IsEmpty())
    {
        overlay->SetTexture(move, kMovePictureSize, kMovePictureSize);
    }
    if (qzcontroller_rc* controller = GetController())
    {
        controller->BeginCalibration();
    }
    qzguieasystep::Open();
    RefreshChannelBars();
}

void qzeasystep1::Record(qzcontroller_rc::calibration& c, int32_t raw)
{
    // The two tests are independent, not else-if: on an empty range the first reading is both
    // below raw_min and above raw_max, so it must set both ends.
    if (raw < c.raw_min)
    {
        c.raw_min = raw;
    }
    if (raw > c.raw_max)
    {
        c.raw_max = raw;
    }
    // The span must exceed kMovedSpan, so 1000..2024 (1024) is still unmoved and 1000..2025 counts
    // as moved. Only the unmoved mark is cleared here; a channel holding the standard-range mark
    // keeps it even if readings go on arriving, so OnCancel can still find it.
    if (int64_t(c.raw_max) - int64_t(c.raw_min) > kMovedSpan && c.uncalibrated == kStep1Unmoved)
    {
        c.uncalibrated = kStep1Moved;
    }
    c.raw_center = Step1Midpoint(c.raw_min, c.raw_max);
}

void qzeasystep1::OnChildEvent(qzguiobject* sender)
{
    if (sender != nullptr || !CommonTick())
    {
        return;
    }
    qzcontroller_rc* controller = GetController();
    const int32_t count = BarChannelCount();
    for (int32_t c = 0; c < count; ++c)
    {
        // This is a local copy, so the widened range is lost unless SetCalibration stores it.
        qzcontroller_rc::calibration calibration = controller->GetCalibration(c);
        Record(calibration, controller->GetRawValue(c));
        controller->SetCalibration(c, calibration);
    }
    ShowCalibratedValues();
    for (int32_t c = 0; c < count; ++c)
    {
        // An axis carrying the standard-range mark is tinted as well. Buttons stay plain because
        // OnNext gives them a fixed range without a warning.
        const bool unmovedAxis =
            controller->GetCalibration(c).uncalibrated != kStep1Moved && !controller->IsButtonChannel(c);
        GetChannelColumn(c)->SetColour(unmovedAxis ? kStep1UnmovedTint : kStep1Plain);
    }
}

void qzeasystep1::OnNext()
{
    qzcontroller_rc* controller = GetController();
    if (controller == nullptr)
    {
        return;
    }
    const int32_t count = BarChannelCount();
    bool anyUnmoved = false;
    for (int32_t c = 0; c < count; ++c)
    {
        qzcontroller_rc::calibration calibration = controller->GetCalibration(c);
        if (calibration.uncalibrated == kStep1Moved)
        {
            continue;
        }
        if (controller->IsButtonChannel(c))
        {
            // An unmoved button gets 0..65536 with centre 32768 and counts as moved, so it never
            // raises the warning and OnCancel leaves it alone.
            calibration.raw_min = kStep1ButtonMin;
            calibration.raw_max = kStep1ButtonMax;
            calibration.raw_center = Step1Midpoint(kStep1ButtonMin, kStep1ButtonMax);
            calibration.uncalibrated = kStep1Moved;
        }
        else
        {
            // Channel 0's range is the best guess of the device's axis range; channel 0 itself gets 0..65536.
            const qzcontroller_rc::calibration first = controller->GetCalibration(0);
            // Channel 0 is handled first and stored, so if it was unmoved too, later axes read
            // back its 0..65536. If it was moved over 1000..2000, an unmoved channel 3 gets
            // 1000..2000 with centre 1500.
            calibration.raw_min = c == 0 ? 0 : first.raw_min;
            calibration.raw_max = c == 0 ? 65536 : first.raw_max;
            calibration.raw_center = Step1Midpoint(calibration.raw_min, calibration.raw_max);
            calibration.uncalibrated = kStep1StandardRange;
            anyUnmoved = true;
        }
        controller->SetCalibration(c, calibration);
    }
    if (!anyUnmoved)
    {
        OnOK();
        return;
    }
    if (qzeasysetup_uncalibratedwarning != nullptr)
    {
        qzeasysetup_uncalibratedwarning->Open();
    }
    // The stick frames stay closed while the warning is up; OnCancel opens them again.
    GetLeftStick()->Close();
    GetRightStick()->Close();
}

void qzeasystep1::OnOK()
{
    if (qzcontroller_rc* controller = GetController())
    {
        controller->SetIsCalibrated(1);
    }
    if (qzeasysetup_uncalibratedwarning != nullptr)
    {
        qzeasysetup_uncalibratedwarning->Close();
    }
    Close();
    GetWizard()->NextStep();
}

void qzeasystep1::OnCancel()
{
    if (qzeasysetup_uncalibratedwarning != nullptr)
    {
        qzeasysetup_uncalibratedwarning->Close();
    }
    GetLeftStick()->Open();
    GetRightStick()->Open();
    qzcontroller_rc* controller = GetController();
    if (controller == nullptr)
    {
        return;
    }
    for (int32_t c = 0; c < qzcontroller_rc::kChannels; ++c)
    {
        qzcontroller_rc::calibration calibration = controller->GetCalibration(c);
        if (calibration.uncalibrated == kStep1StandardRange)
        {
            // The inverted range makes the next reading set both ends. The centre needs no reset,
            // since Record recomputes it on each call.
            calibration.raw_min = kEmptyMin;
            calibration.raw_max = kEmptyMax;
            calibration.uncalibrated = kStep1Unmoved;
            controller->SetCalibration(c, calibration);
        }
    }
}
