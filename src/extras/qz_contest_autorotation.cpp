/*
 * Runs the spot landing contest with its own texts, pad list and start. The constructor hands the
 * text table to qz_contest_spotlanding, and GetPadListKind names the list its pads come from.
 * Opening goes straight to the inherited OpenWithPadList, while a start goes from the selected pad
 * through SetupRound to StepContest, which gets the start spot and heading.
 */
#include "extras/qz_contest_autorotation.h"

#include "core/strings/qzlocalizedtext.h"
#include "extras/qz_scenery_extras.h"
#include "extras/qz_scenery_landingpad.h"

#include <iterator>

namespace
{
// Addressed by position: the landing layer reads them by index. One text fewer than the spot landing table.
constexpr char kAutorotContext[] = "qz_contest_autorotation";
QZ_LOCALIZED_TEXT(s_Autorot0, kAutorotContext, "none", "Autorotation");
QZ_LOCALIZED_TEXT(s_Autorot1, kAutorotContext, "none", "Get airborne and land in the marked circular area.");
QZ_LOCALIZED_TEXT(s_Autorot2, kAutorotContext, "none", "Autorotation Contest Started.");
QZ_LOCALIZED_TEXT(s_Autorot3, kAutorotContext, "none", "Ascend to required height!");
QZ_LOCALIZED_TEXT(s_Autorot4, kAutorotContext, "none", "You have %ls seconds");
QZ_LOCALIZED_TEXT(s_Autorot5, kAutorotContext, "none", "Land in marked area!");
QZ_LOCALIZED_TEXT(s_Autorot6, kAutorotContext, "none", "Actual Score: ");
QZ_LOCALIZED_TEXT(s_Autorot7, kAutorotContext, "none", "Land again in marked area!");
QZ_LOCALIZED_TEXT(s_Autorot8, kAutorotContext, "none", "Last Score: ");
QZ_LOCALIZED_TEXT(s_Autorot9, kAutorotContext, "none", "New HiScore: ");
QZ_LOCALIZED_TEXT(s_Autorot10, kAutorotContext, "none", "HiScore: ");
QZ_LOCALIZED_TEXT(s_Autorot11, kAutorotContext, "none", "Total Score: ");
QZ_LOCALIZED_TEXT(s_Autorot12, kAutorotContext, "none", "Autorotation Contest finished.");
QZ_LOCALIZED_TEXT(s_Autorot13, kAutorotContext, "none", "Ascend again!");
QZ_LOCALIZED_TEXT(s_Autorot14, kAutorotContext, "none", "Switch to Autorotation!");
QZ_LOCALIZED_TEXT(s_Autorot15, kAutorotContext, "none", "Fail! Not on Autorotation!");

// An entry's place is its index, so a text inserted in the middle would shift all that follow it.
// The length goes to the base along with the pointer, which carries no size itself.
const qzlocalizedtext* const kAutorotTable[] = {
    &s_Autorot0, &s_Autorot1, &s_Autorot2,  &s_Autorot3,  &s_Autorot4,  &s_Autorot5,  &s_Autorot6,  &s_Autorot7,
    &s_Autorot8, &s_Autorot9, &s_Autorot10, &s_Autorot11, &s_Autorot12, &s_Autorot13, &s_Autorot14, &s_Autorot15};

// The models start at the pad's spot, on whatever ground lies under it.
constexpr double kAutorotOnTheGround = -10000.0;
} // namespace

qz_contest_autorotation::qz_contest_autorotation()
    : qz_contest_spotlanding(kAutorotTable, int32_t(std::size(kAutorotTable)))
{
}

int32_t qz_contest_autorotation::GetPadListKind() const
{
    return qz_scenery_extras::kAutorotLandings;
}

void qz_contest_autorotation::Open()
{
    OpenWithPadList();
}

void qz_contest_autorotation::Start()
{
    // The selection is stored before GetPad is asked, and a null pad ends the start before a round
    // is set up or a model placed.
    m_Pad = GetSelectedPad();
    qz_scenery_landingpad* pad = GetPad();
    if (pad == nullptr)
    {
        return;
    }
    SetupRound();
    // Only x and y come from the pad: a pivot at (40, 25, 12) gives the start (40, 25, -10000).
    const qzvector3d start{pad->landing_pivot.x, pad->landing_pivot.y, kAutorotOnTheGround};
    StepContest(start, PadHeading(*pad), pad->viewer_position, pad->pano);
}
