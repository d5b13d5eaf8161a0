/*
 * Turns an aircraft's figures and category bits into display texts, and defines the localised
 * strings they are built from. The pointer tables give access to those strings by index, and
 * FormatType uses a category's bit number as that index. Lengths, masses and scales go through
 * Printed, which rounds the number and attaches the unit; the two label methods first apply the
 * chosen size and then put a localised word in front. The remaining methods work out the window
 * size, the scaling limits and the small previews, and write their results into the caller's
 * variables.
 */
#include "sim/gui/qzmodelloaderwindow_texts.h"

#include "core/strings/qzstring_u8.h"
#include "gui/base/qzgui_formatduration.h"
#include "sim/gui/qzmodelloaderwindow.h"

#include <cmath>
#include <cstdio>

namespace
{
constexpr const char* kModelLoaderTextContext = "ve5_gui_modelloader";

// 0x5F sets bits 0 to 4 and bit 6. Bit 5 (Scale) falls in the gap and bits 7 to 12 lie above, so
// none of those categories reaches a type text.
constexpr int32_t kTypeMask = 0x5F; // Airplane, Helicopter, Quadcopter, Glider, Jet, Floatplane
// This constant and the next are bit numbers, compared with the loop index in FormatType; kUserBit
// and kHelicopterFlag are masks, tested directly against the category bits.
constexpr int32_t kAirplaneBit = 0;
constexpr int32_t kHelicopterBit = 1;
// Equals 1 << 9, matching the place of s_User at index 9 of the category table.
constexpr int32_t kUserBit = 0x200;
// Has to stay equal to 1 << kHelicopterBit, or FormatType and GetScalingRange would disagree about
// which aircraft are helicopters.
constexpr int32_t kHelicopterFlag = 0x2;
constexpr int32_t kHighestCategoryBit = 12;

qzstring FromAscii(const char* text)
{
    // The count is only an upper limit, here the largest possible, so the text's terminator
    // decides the length.
    return qzstring::ConstructFromChars(~0ull, text);
}

// The format must consume exactly one double. The unit is appended after printing, so it can hold
// any text without being read as a format and takes no room in the buffer.
qzstring Printed(const char* format, double value, const char* unit)
{
    char text[64];
    // snprintf never writes past the buffer and always terminates it; a number longer than 63
    // characters would be cut off.
    std::snprintf(text, sizeof text, format, value);
    return FromAscii(text).Concat(FromAscii(unit));
}

// Metres: two decimals from 1 m on, else whole centimetres; space goes between number and unit.
qzstring LengthText(double metres, const char* space)
{
    const std::string m = std::string(space) + "m";
    const std::string cm = std::string(space) + "cm";
    // The limit is inclusive: with a space, 1.0 gives "1.00 m" and 0.85 gives "85 cm". Rounding
    // happens after the choice, so 0.996 still prints as "100 cm".
    return metres >= 1.0 ? Printed("%.2f", metres, m.c_str()) : Printed("%.0f", 100.0 * metres, cm.c_str());
}

qzstring Concatenated(const qzstring& a, const qzstring& b)
{
    return a.Concat(b);
}
} // namespace

// clang-format off
qzlocalizedtext qzmodelloader_TitleText(__FILE__, kModelLoaderTextContext, "ModelLoaderTitle", u"Select aircraft");
qzlocalizedtext qzmodelloader_LoadText(__FILE__, kModelLoaderTextContext, "LoadText", u"Load");
qzlocalizedtext qzmodelloader_PaintSchemeText(__FILE__, kModelLoaderTextContext, "PaintSchemeText", u"Paint scheme");
qzlocalizedtext qzmodelloader_AvailableConfigsText(__FILE__, kModelLoaderTextContext, "AvailableConfigsText", u"Available configurations");
qzlocalizedtext qzmodelloader_ScalingText(__FILE__, kModelLoaderTextContext, "ML_ModelScaling", u"Scaling");
qzlocalizedtext qzmodelloader_SizeText(__FILE__, kModelLoaderTextContext, "ML_ModelSize", u"Size");
qzlocalizedtext qzmodelloader_MassText(__FILE__, kModelLoaderTextContext, "ML_ModelMass", u"Mass");
qzlocalizedtext qzmodelloader_StallingText(__FILE__, kModelLoaderTextContext, "ML_ModelStalling", u"Stall");
qzlocalizedtext qzmodelloader_StallingSoftText(__FILE__, kModelLoaderTextContext, "ML_ModelStallingSoft", u"soft");
qzlocalizedtext qzmodelloader_StallingHardText(__FILE__, kModelLoaderTextContext, "ML_ModelStallingHard", u"hard");
qzlocalizedtext qzmodelloader_DescriptionText(__FILE__, kModelLoaderTextContext, "ModelDescriptionText", u"Aircraft information");
qzlocalizedtext qzmodelloader_SortByText(__FILE__, kModelLoaderTextContext, "SortByText", u"Sort by");
qzlocalizedtext qzmodelloader_DisplayTypeText(__FILE__, kModelLoaderTextContext, "DisplayTypeText", u"Display mode");
qzlocalizedtext qzmodelloader_DisplayThumbsText(__FILE__, kModelLoaderTextContext, "DisplayThumbsText", u"Thumbnails");
qzlocalizedtext qzmodelloader_DisplayListText(__FILE__, kModelLoaderTextContext, "DisplayListText", u"Details");
qzlocalizedtext qzmodelloader_AddToFavoritesText(__FILE__, kModelLoaderTextContext, "AddToFavoritesText", u"Add to favorites");
qzlocalizedtext qzmodelloader_RemoveFromFavoritesText(__FILE__, kModelLoaderTextContext, "RemoveFromFavoritesText", u"Remove from favorites");
// The leading space belongs to the text, because FormatName appends it directly to the display
// name.
qzlocalizedtext qzmodelloader_StockUserText(__FILE__, kModelLoaderTextContext, "StockUserText", u" (user)");
qzlocalizedtext qzmodelloader_StandardText(__FILE__, kModelLoaderTextContext, "StandardText", u"(Standard)");
qzlocalizedtext qzmodelloader_NeverFlownText(__FILE__, kModelLoaderTextContext, "ML_NeverFlown", u"Never flown");
qzlocalizedtext qzmodelloader_ModelDataText(__FILE__, kModelLoaderTextContext, "ModelDataText", u"Aircraft data");
qzlocalizedtext qzmodelloader_NewAircraftText(__FILE__, kModelLoaderTextContext, "NewAircraftName", u"New");

namespace
{
qzlocalizedtext s_SortName(__FILE__, kModelLoaderTextContext, "none", u"Name");
qzlocalizedtext s_SortType(__FILE__, kModelLoaderTextContext, "none", u"Type");
qzlocalizedtext s_SortSpan(__FILE__, kModelLoaderTextContext, "none", u"Span");
qzlocalizedtext s_SortMass(__FILE__, kModelLoaderTextContext, "none", u"Mass");
qzlocalizedtext s_SortScale(__FILE__, kModelLoaderTextContext, "none", u"Scale");
qzlocalizedtext s_SortTime(__FILE__, kModelLoaderTextContext, "none", u"Time");
qzlocalizedtext s_Airplane(__FILE__, kModelLoaderTextContext, "none", u"Airplane");
qzlocalizedtext s_Helicopter(__FILE__, kModelLoaderTextContext, "none", u"Helicopter");
qzlocalizedtext s_Quadcopter(__FILE__, kModelLoaderTextContext, "none", u"Quadcopter");
qzlocalizedtext s_Glider(__FILE__, kModelLoaderTextContext, "none", u"Glider");
qzlocalizedtext s_Jet(__FILE__, kModelLoaderTextContext, "none", u"Jet");
qzlocalizedtext s_Scale(__FILE__, kModelLoaderTextContext, "none", u"Scale");
qzlocalizedtext s_Floatplane(__FILE__, kModelLoaderTextContext, "none", u"Floatplane");
qzlocalizedtext s_Special(__FILE__, kModelLoaderTextContext, "none", u"Special");
qzlocalizedtext s_Gear(__FILE__, kModelLoaderTextContext, "none", u"");
qzlocalizedtext s_User(__FILE__, kModelLoaderTextContext, "none", u"User");
qzlocalizedtext s_Aerobatic(__FILE__, kModelLoaderTextContext, "none", u"Aerobatic");
qzlocalizedtext s_TrueScale(__FILE__, kModelLoaderTextContext, "none", u"TrueScale");
qzlocalizedtext s_New(__FILE__, kModelLoaderTextContext, "none", u"New");
} // namespace

// clang-format on

namespace
{
// clang-format off
qzlocalizedtext s_FolderAll(__FILE__, "qzmainmenu", "DefaultFolderNameAll", u"All models");
qzlocalizedtext s_FolderAirplanes(__FILE__, "qzmainmenu", "DefaultFolderNameAirplanes", u"Airplanes");
qzlocalizedtext s_FolderHelis(__FILE__, "qzmainmenu", "DefaultFolderNameHelis", u"Helis");
qzlocalizedtext s_FolderQuadcopter(__FILE__, "qzmainmenu", "DefaultFolderNameQuadcopter", u"Quadcopter");
qzlocalizedtext s_FolderGliders(__FILE__, "qzmainmenu", "DefaultFolderNameGliders", u"Gliders");
qzlocalizedtext s_FolderJets(__FILE__, "qzmainmenu", "DefaultFolderNameJets", u"Jets");
qzlocalizedtext s_FolderAerobatic(__FILE__, "qzmainmenu", "DefaultFolderNameAerobatic", u"Aerobatic");
qzlocalizedtext s_FolderFloatplanes(__FILE__, "qzmainmenu", "DefaultFolderNameFloatplanes", u"Floatplanes");
qzlocalizedtext s_FolderTrueScale(__FILE__, "qzmainmenu", "DefaultFolderNameTrueScale", u"True Scale");
qzlocalizedtext s_FolderSpecial(__FILE__, "qzmainmenu", "DefaultFolderNameSpecial", u"Special Models");
qzlocalizedtext s_FolderUser(__FILE__, "qzmainmenu", "DefaultFolderNameUser", u"User Models");
// clang-format on
} // namespace

// The header's extern declaration gives this const array external linkage; without that include it
// would be private to this file. The table holds addresses only, so the texts it points to may not
// be constructed yet while other files' static objects are being initialised.
qzlocalizedtext* const qzmodelloader_FolderTexts[11] = {
    &s_FolderAll,       &s_FolderAirplanes,   &s_FolderHelis,     &s_FolderQuadcopter, &s_FolderGliders, &s_FolderJets,
    &s_FolderAerobatic, &s_FolderFloatplanes, &s_FolderTrueScale, &s_FolderSpecial,    &s_FolderUser};

qzlocalizedtext* const qzmodelloader_SortTexts[6] = {&s_SortName, &s_SortType,  &s_SortSpan,
                                                     &s_SortMass, &s_SortScale, &s_SortTime};
// The index is the category's bit number, so entries can't be reordered or removed without
// renaming categories: index 4 is Jet because its bit is 1 << 4. A new category goes at the end,
// with kHighestCategoryBit and the array size in the header raised to match.
qzlocalizedtext* const qzmodelloader_CategoryTexts[13] = {
    &s_Airplane, &s_Helicopter, &s_Quadcopter, &s_Glider,    &s_Jet,       &s_Scale, &s_Floatplane,
    &s_Special,  &s_Gear,       &s_User,       &s_Aerobatic, &s_TrueScale, &s_New};

// Joins the names of the set kinds with spaces, highest bit first: 0x48 gives Floatplane, then
// Glider. If no bit of kTypeMask is set, the result is empty.
qzstring qzmodelloaderwindow::FormatType(int32_t categoryBits)
{
    const int32_t bits = categoryBits & kTypeMask;
    qzstring text;
    // Counting down matters: the specific kinds are handled before helicopter and airplane, so the
    // test below already knows whether a better name was found.
    for (int32_t n = kHighestCategoryBit; n >= 0; --n)
    {
        // An airplane that is also a glider or a jet is named by the more telling kind alone.
        if (!text.IsEmpty() && (n == kHelicopterBit || n == kAirplaneBit))
        {
            // Only bits 1 and 0 are left here, so the loop can end. With 0x11, Jet is added at bit
            // 4 and Airplane is dropped; with 0x3, Helicopter is added while the text is still
            // empty and Airplane is dropped at bit 0.
            break;
        }
        if ((bits & (1 << n)) == 0)
        {
            continue;
        }
        if (!text.IsEmpty())
        {
            text = text.ConcatChar(u' ');
        }
        text = Concatenated(text, qzmodelloader_CategoryTexts[n]->GetText());
    }
    return text;
}

// Compact form without a space. Unlike LengthText, the limit is exclusive: 2.5 gives "2.50m",
// while exactly 1.0 gives "100cm".
qzstring qzmodelloaderwindow::FormatSpan(double span)
{
    return span > 1.0 ? Printed("%.2f", span, "m") : Printed("%.0f", 100.0 * span, "cm");
}

// Takes kilograms and loses decimals as the mass grows: 150.0 gives "150kg", 2.5 gives "2.5kg" and
// 0.45 gives "450g". Both limits are exclusive, so 100.0 prints as "100.0kg" and 1.0 as "1000g".
qzstring qzmodelloaderwindow::FormatMass(double mass)
{
    if (mass > 100.0)
    {
        return Printed("%.0f", mass, "kg");
    }
    return mass > 1.0 ? Printed("%.1f", mass, "kg") : Printed("%.0f", 1000.0 * mass, "g");
}

qzstring qzmodelloaderwindow::FormatScale(double scale)
{
    // Full size, within a thousandth, gets no scale text. The negated comparison also sends NaN
    // here, since every ordered comparison with NaN is false.
    if (!(std::fabs(scale - 1.0) >= 0.001))
    {
        return qzstring();
    }
    // The denominator is the reciprocal rounded to a whole number, so 0.25 becomes "1:4".
    return FromAscii("1:").Concat(Printed("%.0f", 1.0 / scale, ""));
}

qzstring qzmodelloaderwindow::FormatTime(double seconds)
{
    qzstring text;
    return qzgui_FormatDuration(text, seconds, 4, 2, 2);
}

qzstring qzmodelloaderwindow::FormatName(const qzstring& displayName, int32_t categoryBits)
{
    return (categoryBits & kUserBit) != 0 ? Concatenated(displayName, qzmodelloader_StockUserText.GetText())
                                          : displayName;
}

// Size is a linear factor on the span: a span of 2.0 at size 0.4 is 0.8 m and shows "80 cm" after
// the localised word.
qzstring qzmodelloaderwindow::FormatSizeLabel(double span, double size)
{
    return Concatenated(qzmodelloader_SizeText.GetText().ConcatChar(u' '), LengthText(span * size, " "));
}

qzstring qzmodelloaderwindow::FormatMassLabel(double mass, double size, double massFactor)
{
    // Mass follows volume, hence the cube of the linear size: 2 kg at size 2 with factor 1 becomes
    // 16 kg, and 4 kg at size 0.5 becomes 500 g.
    const double m = mass * size * size * size * massFactor;
    qzstring value;
    // The limits are inclusive here, unlike in FormatMass: exactly 100 gives "100 kg" and exactly
    // 1 gives "1.0 kg".
    if (m >= 100.0)
    {
        value = Printed("%.0f", m, " kg");
    }
    else
    {
        value = m >= 1.0 ? Printed("%.1f", m, " kg") : Printed("%.0f", 1000.0 * m, " g");
    }
    return Concatenated(qzmodelloader_MassText.GetText().ConcatChar(u' '), value);
}

// Both dimensions must exceed their limit for the border to appear: 1920 x 1080 gives 1840 x 1030,
// but 1920 x 1024 is filled completely.
void qzmodelloaderwindow::FitSize(int32_t screenWidth, int32_t screenHeight, int32_t& width, int32_t& height)
{
    // Beyond the common desktop sizes a border of the flight stays in sight around the picker.
    if (screenWidth > 1280 && screenHeight > 1024)
    {
        width = screenWidth - 80;
        height = screenHeight - 50;
        return;
    }
    width = screenWidth;
    height = screenHeight;
}

void qzmodelloaderwindow::GetScalingRange(int32_t categoryBits, double& minimum, double& maximum)
{
    // A scaled rotor head leaves its tuned range sooner than a wing does.
    const bool helicopter = (categoryBits & kHelicopterFlag) != 0;
    // The helicopter bit alone decides, whatever other categories are set, and both outputs are
    // written in either case.
    minimum = helicopter ? 0.75 : 0.5;
    maximum = helicopter ? 1.5 : 2.0;
}

// Writes indices into previews, not pointers, and returns how many were written; chosen needs room
// for the smaller of count and limit. For previews a, b, a, c with a selected and a limit of 2, it
// writes 1 and 3.
int32_t qzmodelloaderwindow::ChooseSmallPreviews(const qztexture* const* previews, int32_t count,
                                                 const qztexture* selected, int32_t limit, int32_t* chosen)
{
    int32_t used = 0;
    for (int32_t i = 0; i < count && used < limit; ++i)
    {
        // Compares texture addresses, so every entry that shares the selected texture is skipped,
        // not just the first.
        if (previews[i] != selected)
        {
            chosen[used++] = i;
        }
    }
    return used;
}
