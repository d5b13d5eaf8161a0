/*
 * Builds two pages of the settings window, fills them from the stored settings and carries the
 * user's changes back into the simulation. The Build functions create the widgets and bind them to
 * the window's change event; FillConditions then loads them, so it needs both pages built.
 * OnConditionsChange sorts the incoming events by sender: time, haze and the wind-field box go
 * into the working settings, while clouds and wind are posted to the command queue. A periodic
 * tick refreshes the wind preview, and CommitConditions hands over what the pages show when the
 * dialog is accepted.
 */
#include "core/numerics/qzmath.h"
#include "core/strings/qzlocalizedtext.h"
#include "core/sys/qzsysdebug.h"
#include "core/threads/qzcommandqueue.h"
#include "gui/base/qzgui_state.h"
#include "gui/base/qzguitext.h"
#include "gui/base/qzguitimer.h"
#include "gui/dialogs/qzguiokcancelframe.h"
#include "gui/widgets/qzguibutton.h"
#include "gui/widgets/qzguicheckbox.h"
#include "gui/widgets/qzguiframebox.h"
#include "gui/widgets/qzguilistbox.h"
#include "gui/widgets/qzguipicture.h"
#include "gui/widgets/qzguiselectablegroup.h"
#include "gui/widgets/qzguiselectorframe.h"
#include "gui/widgets/qzguiselectorlist.h"
#include "gui/widgets/qzguislidebarx.h"
#include "gui/widgets/qzguislider.h"
#include "gui/widgets/qzguitable.h"
#include "gui/widgets/qzguivaluebox.h"
#include "physics/aero/qzwindinterface.h"
#include "sim/gui/qzsimgui.h"
#include "sim/gui/qzwindowgeneralsettings.h"
#include "sim/qzsim_commands.h"
#include "sim/qzsim_frame.h"
#include "sim/qzsim_launchaids.h"
#include "sim/qzsim_menucommands.h"
#include "sim/qzsim_players.h"
#include "sim/qzsim_testswitch.h"
#include "sim/qzsimplayer.h"
#include "sim/settings/qzsim_settings.h"
#include "world/qzscenery.h"
#include "world/qzsim_scenery.h"

#include <algorithm>
#include <cmath>

// The Conditions and Wind pages of the settings window: time of day, haze, clouds and their presets, and the wind
// with its presets, sliders and compass rose.

namespace
{
constexpr char kConditionsTextContext[] = "qzwindowgeneralsettings";
constexpr char kConditionsTextSource[] = __FILE__;

qzlocalizedtext s_TextTimeOfDay(kConditionsTextSource, kConditionsTextContext, "TimeOfDayText", u"Time of day");
qzlocalizedtext s_TextTime(kConditionsTextSource, kConditionsTextContext, "TimeSliderText", u"Time: ");
qzlocalizedtext s_TextNight(kConditionsTextSource, kConditionsTextContext, "TimeNight", u"Night");
qzlocalizedtext s_TextBetween(kConditionsTextSource, kConditionsTextContext, "TimeBetween",
                              u"Morning             Noon             Afternoon");
qzlocalizedtext s_TextWeather(kConditionsTextSource, kConditionsTextContext, "WeatherConditionText",
                              u"Weather conditions");
qzlocalizedtext s_TextWeatherPresets(kConditionsTextSource, kConditionsTextContext, "WeatherPresetsText",
                                     u"Weather Preset: ");
qzlocalizedtext s_TextFog(kConditionsTextSource, kConditionsTextContext, "FogSliderText", u"Haze/Fog: ");
qzlocalizedtext s_TextHazy(kConditionsTextSource, kConditionsTextContext, "none", u"hazy");
qzlocalizedtext s_TextFogCentre(kConditionsTextSource, kConditionsTextContext, "none", u"fog");
qzlocalizedtext s_TextClear(kConditionsTextSource, kConditionsTextContext, "none", u"clear");
qzlocalizedtext s_TextClouds(kConditionsTextSource, kConditionsTextContext, "CloudsText", u"Cloud details");
qzlocalizedtext s_TextCloud(kConditionsTextSource, kConditionsTextContext, "Cloud", u"Cloud");
qzlocalizedtext s_TextCloudAltitude(kConditionsTextSource, kConditionsTextContext, "CloudAltitude", u"Altitude (NN)");
qzlocalizedtext s_TextCloudDensity(kConditionsTextSource, kConditionsTextContext, "CloudDensity", u"Density");
qzlocalizedtext s_TextCumulus(kConditionsTextSource, kConditionsTextContext, "CloudCumulus", u"Cumulus");
qzlocalizedtext s_TextCirrus(kConditionsTextSource, kConditionsTextContext, "CloudCirrus", u"Cirrus");
qzlocalizedtext s_TextRefresh(kConditionsTextSource, kConditionsTextContext, "CloudsRefresh", u"Refresh clouds");
qzlocalizedtext s_TextSelectPreset(kConditionsTextSource, kConditionsTextContext, "none", u"(select preset)");
qzlocalizedtext s_TextWindParameters(kConditionsTextSource, kConditionsTextContext, "none", u"Wind Parameters");
qzlocalizedtext s_TextShowWindfield(kConditionsTextSource, kConditionsTextContext, "none",
                                    u"Show Windfield in Simulation");
qzlocalizedtext s_TextDefaultWind(kConditionsTextSource, kConditionsTextContext, "none", u"Default Scenery Wind");
qzlocalizedtext s_TextRoseHint(kConditionsTextSource, kConditionsTextContext, "none",
                               u"Blue:    Average Wind\nGreen: Dynamic preview at viewer position\nClick/Drag the "
                               u"compass rose to adjust wind.");
qzlocalizedtext s_TextWindPresets(kConditionsTextSource, kConditionsTextContext, "none", u"Wind Presets");
// Indexed by wind_slider: BuildWindPage labels m_Wind[i] with entry i, so these rows have to stay
// in the order of that enum.
qzlocalizedtext s_TextWindRows[5] = {
    {kConditionsTextSource, kConditionsTextContext, "none", u"Average Speed"},
    {kConditionsTextSource, kConditionsTextContext, "none", u"Average Direction"},
    {kConditionsTextSource, kConditionsTextContext, "none", u"Wind Variation"},
    {kConditionsTextSource, kConditionsTextContext, "none", u"Turbulence"},
    {kConditionsTextSource, kConditionsTextContext, "none", u"Thermals"},
};
qzlocalizedtext s_TextNone(kConditionsTextSource, kConditionsTextContext, "none", u"none");
qzlocalizedtext s_TextStrong(kConditionsTextSource, kConditionsTextContext, "none", u"strong");

constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kPreviewPeriod = 0.02; // s
constexpr int32_t kRoseSize = 256;      // pixels

// Indexes m_Clouds and m_CloudBoxes. The order matters: BuildConditionsPage starts a table row at
// every even index and takes index 0 as the cumulus row, so altitude has to come before density,
// and cumulus before cirrus.
enum cloud_slider : int32_t
{
    kCumulusAltitude,
    kCumulusDensity,
    kCirrusAltitude,
    kCirrusDensity,
};

// Indexes m_Wind, m_WindBoxes, s_TextWindRows and the marks in BuildWindPage, and so sets the
// order of the rows too. The last three have to stay next to each other, because one loop sets
// them up from kVariation to kThermals.
enum wind_slider : int32_t
{
    kSpeed,
    kDirection,
    kVariation,
    kTurbulence,
    kThermals,
};

qzguitext* ConditionsLabel(const qzstring& text, bool colon)
{
    return new qzguitext(colon ? text.ConcatChar(u':') : text, 0, 14, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0);
}

// A float64 slider of the given bar length and range, trim on, its change reaching the window.
qzguislider<double>* Slider(qzguiobject* window, int32_t length, double minimum, double maximum, double smallStep,
                            double bigStep, int32_t decimals)
{
    auto* slider = new qzguislider<double>(0);
    slider->SetRange(minimum, maximum, smallStep, bigStep, decimals);
    slider->SetBarNaturalSize(length, slider->GetSlideBar()->GetNaturalHeight());
    // The slider itself travels as the argument of the event, and OnConditionsChange compares that
    // pointer with its members to learn which slider moved.
    qzguiobject_ConnectWith(slider, 36, window, 36, slider);
    return slider;
}

// The display-only box beside a slider, showing the slider's value; wider than asked when its widest value needs it
// (the wind speed's "19.1 m/s" was cut in 80 pixels).
qzguivaluebox<double>* ValueBox(qzguislider<double>* slider, int32_t width)
{
    // The box is built on the slider's own value object, so both show one number and nothing has
    // to copy it across. Range and unit have to be set before this call, because the widest value
    // that FitWidestValue looks for depends on them.
    auto* box = new qzguivaluebox<double>(slider->GetValueEditor());
    box->SetSize(width, box->GetHeight());
    qzwindowgeneralsettings::SetValueBoxDisplayOnly(box);
    box->FitWidestValue();
    return box;
}

// The slider goes on holding a fraction; 0.01 is the stored amount that one shown percent stands
// for, so a value of 0.25 reads as 25%.
void ShowAsPercent(qzguislider<double>* slider)
{
    slider->GetValueEditor()->SetUnitText(qzstring("%"), 0.01);
}

void Units(qzguislider<double>* slider, int32_t kind)
{
    slider->GetValueEditor()->SetUnitKind(kind);
    slider->GetValueEditor()->SetUnitSystem(qzsimgui::UsesAlternateUnits() ? 1 : 0);
}

qzguilistbox* PresetList(qzguiobject* window, int32_t width)
{
    auto* list = new qzguilistbox;
    list->SetSize(width, list->GetHeight());
    qzguiobject_ConnectWith(list, 36, window, 36, list);
    return list;
}

// The entry index of the list's choice; -1 without one.
int32_t Selected(const qzguilistbox* list)
{
    const qzguiselectablegroup* group = list->GetList()->GetGroup();
    // The anchor is looked up among the members, and a position not below the count means that it
    // is not there. An empty list therefore gives -1 too.
    const uint64_t at = group->GetMembers().IndexOf(group->GetAnchor());
    return at < group->GetMembers().count ? static_cast<int32_t>(at) : -1;
}

// An index below 0 or past the end leaves the present choice as it is.
void Select(qzguilistbox* list, int32_t index)
{
    qzguiselectablegroup* group = list->GetList()->GetGroup();
    if (index >= 0 && static_cast<uint64_t>(index) < group->GetMembers().count)
    {
        group->Select(group->GetMembers()[static_cast<uint64_t>(index)]);
    }
}

int32_t EntryCount(const qzguilistbox* list)
{
    return static_cast<int32_t>(list->GetList()->GetGroup()->GetMembers().count);
}

template <class T> T SliderValue(const qzguislider<T>* slider)
{
    return slider->GetValueEditor()->GetValue();
}

// An angle in degrees into -180..180 the way the rose and the preview turn it.
double RoseAngle(double x, double y)
{
    // The arguments are swapped against the usual atan2(y, x), which puts 0 at +y and makes the
    // angle grow clockwise: (0, 1) gives 0, (1, 0) gives 90 and (-1, 0) gives -90.
    double angle = std::atan2(x, y) * kDegreesPerRadian;
    if (angle < -180.0)
    {
        angle += 360.0;
    }
    return angle;
}

// An arrow square and centred on the rose, which it turns about.
void SetArrow(qzguipicture* arrow, int32_t size)
{
    arrow->SetNaturalSize(size, size);
    arrow->SetSize(size, size);
    // Without a parent there is nothing to centre on and only the size is set, so the arrow has to
    // be added to the rose first. In a rose of 256 an arrow of 128 is placed at 64, 64.
    if (const qzguiitem* rose = arrow->GetParentItem())
    {
        arrow->SetPosition((rose->GetWidth() - size) / 2, (rose->GetHeight() - size) / 2);
    }
}

// The rose logs its rectangle under the test switch, so that a smoke test can press at its rim.
class rose_picture : public qzguipicture
{
public:
    explicit rose_picture(const qzstring& image)
        : qzguipicture(image)
    {
    }

    void UpdateAbsoluteRect() override
    {
        qzguipicture::UpdateAbsoluteRect();
        const qzguiarea& rect = GetAbsoluteRect();
        if (qzsim_testswitch::Get().GetMode() != qzsim_testswitch::mode::off && IsShown() &&
            (rect.x != m_Logged.x || rect.y != m_Logged.y || rect.width != m_Logged.width ||
             rect.height != m_Logged.height))
        {
            m_Logged = rect;
            // As a screen capture counts: y from the top.
            const qzguiitem* root = qzgui_Root;
            const int32_t top = root != nullptr ? root->GetHeight() - rect.y - rect.height : rect.y;
            qzsysdebug::Debug(false, "qzwindowgeneralsettings", "wind rose rect=%d %d %d %d\n", rect.x, top, rect.width,
                              rect.height);
        }
    }

private:
    qzguiarea m_Logged{};
};
} // namespace

// The page must already exist in m_Pages. The widgets are kept in members because FillConditions,
// ApplyClouds and OnConditionsChange reach them later.
void qzwindowgeneralsettings::BuildConditionsPage()
{
    qzguiframe* conditionsPage = m_Pages[kConditionsPage];

    auto* time = new qzguiframebox(s_TextTimeOfDay.GetText());
    auto* timeTable = new qzguitable(2, 1, 0, 0, 1);
    // Both ends of the slider are labelled night and its middle noon, so 0 and 1 are night and 0.5
    // is noon.
    m_Time = Slider(this, 400, 0.0, 1.0, 0.01, 0.1, 2);
    m_Time->SetTexts(s_TextNight.GetText(), s_TextNight.GetText(), s_TextBetween.GetText());
    timeTable->AddChild(ConditionsLabel(s_TextTime.GetText(), false), 4, qzguimargin(8), 1);
    timeTable->AddChild(m_Time, 4, qzguimargin(8), 1);
    time->AddChild(timeTable, 7, qzguimargin(8), 1);
    conditionsPage->AddChild(time, 7, qzguimargin(8), 1);

    auto* weather = new qzguiframebox(s_TextWeather.GetText());
    auto* weatherTable = new qzguitable(2, 2, 0, 0, 1);
    m_WeatherPresets = PresetList(this, 180);
    // The slider holds visibility rather than haze: 0 is the hazy end and 1 the clear end.
    m_Haze = Slider(this, 200, 0.0, 1.0, 0.01, 0.01, 2);
    m_Haze->SetTexts(s_TextHazy.GetText(), s_TextClear.GetText(), s_TextFogCentre.GetText());
    m_Haze->SetValue(0.9);
    weatherTable->AddChild(ConditionsLabel(s_TextWeatherPresets.GetText(), false), 4, qzguimargin(8), 1);
    weatherTable->AddChild(m_WeatherPresets, 4, qzguimargin(8), 1);
    weatherTable->AddChild(ConditionsLabel(s_TextFog.GetText(), false), 4, qzguimargin(8), 1);
    weatherTable->AddChild(m_Haze, 4, qzguimargin(8), 1);
    weather->AddChild(weatherTable, 7, qzguimargin(8), 1);
    conditionsPage->AddChild(weather, 7, qzguimargin(8), 1);

    auto* clouds = new qzguiframebox(s_TextClouds.GetText());
    auto* cloudTable = new qzguitable(3, 3, 0, 0, 1);
    cloudTable->AddChild(ConditionsLabel(s_TextCloud.GetText(), false), 4, qzguimargin(8), 1);
    cloudTable->AddChild(ConditionsLabel(s_TextCloudAltitude.GetText(), false), 4, qzguimargin(8), 1);
    cloudTable->AddChild(ConditionsLabel(s_TextCloudDensity.GetText(), false), 4, qzguimargin(8), 1);
    m_Clouds[kCumulusAltitude] = Slider(this, 120, 500.0, 5000.0, 10.0, 100.0, 0);
    m_Clouds[kCumulusDensity] = Slider(this, 120, 0.0, 1.0, 0.01, 0.1, 0);
    m_Clouds[kCirrusAltitude] = Slider(this, 120, 7000.0, 12000.0, 10.0, 100.0, 0);
    m_Clouds[kCirrusDensity] = Slider(this, 120, 0.0, 1.0, 0.01, 0.1, 0);
    for (int32_t i = 0; i < 4; ++i)
    {
        const bool altitude = i == kCumulusAltitude || i == kCirrusAltitude;
        if (altitude)
        {
            Units(m_Clouds[i], 13);
        }
        else
        {
            ShowAsPercent(m_Clouds[i]);
        }
        m_CloudBoxes[i] = ValueBox(m_Clouds[i], altitude ? 80 : 60);
        if (i % 2 == 0)
        {
            cloudTable->AddChild(ConditionsLabel(i == 0 ? s_TextCumulus.GetText() : s_TextCirrus.GetText(), false), 4,
                                 qzguimargin(8), 1);
        }
        // Slider and value box share one frame and so take up a single table cell; added one by
        // one they would not fit the three columns.
        auto* cell = new qzguiframe;
        cell->SetSizing(4, 4);
        cell->AddChild(m_Clouds[i], 4, {}, 1);
        cell->AddChild(m_CloudBoxes[i], 4, {}, 1);
        cloudTable->AddChild(cell, 4, qzguimargin(8), 1);
    }
    clouds->AddChild(cloudTable, 12, {}, 1);
    m_Refresh = new qzguibutton(s_TextRefresh.GetText());
    // The button's event 5 arrives at the window as 36, the same event the sliders send, so
    // OnConditionsChange can treat the button as one more sender.
    qzguiobject_ConnectWith(m_Refresh, 5, this, 36, m_Refresh);
    clouds->AddChild(m_Refresh, 18, {}, 1);
    conditionsPage->AddChild(clouds, 7, qzguimargin(8), 1);
}

// The sliders are made before the rose's arrows because SizeAverageArrow reads the speed slider,
// and the preview timer is started last, once the widgets that the preview touches exist.
void qzwindowgeneralsettings::BuildWindPage()
{
    auto* box = new qzguiframebox(s_TextWindParameters.GetText());
    m_ShowWindfield = new qzguicheckbox(s_TextShowWindfield.GetText());
    qzguiobject_ConnectWith(m_ShowWindfield, 36, this, 36, m_ShowWindfield);
    box->AddChild(m_ShowWindfield, 14, {}, 1);

    auto* table = new qzguitable(3, 6, 0, 0, 1);
    m_WindPresets = PresetList(this, 200);
    table->AddChild(ConditionsLabel(s_TextWindPresets.GetText(), true), 4, qzguimargin(8), 1);
    table->AddChild(m_WindPresets, 4, qzguimargin(8), 1);
    // An empty cell in the third column, where the other rows have their value box. Without it the
    // first slider's caption would slip into this row.
    table->AddChild(new qzguiframe, 4, qzguimargin(8), 1);

    // kMaximumWindSpeed is also the scale of ArrowSize and PressRose, so at full speed the arrow
    // spans the whole rose.
    m_Wind[kSpeed] = Slider(this, 200, 0.0, kMaximumWindSpeed, 0.0, 0.0, 1);
    Units(m_Wind[kSpeed], 12);
    m_Wind[kSpeed]->SetValue(0.0);
    m_Wind[kDirection] = Slider(this, 200, -180.0, 180.0, 2.0, 10.0, 0);
    qzguivalue<double>* direction = m_Wind[kDirection]->GetValueEditor();
    direction->SetWrap(true);
    direction->SetDisplayWrap(true);
    direction->SetUnitText(qzstring("\xB0"), 1.0);
    // The ends are both south, which is why the value wraps; in between, -90 is west, 0 north and
    // 90 east, as RoseAngle returns them.
    m_Wind[kDirection]->SetTexts(qzstring("S"), qzstring("S"), qzstring("W          N          E "));
    // Indexed by wind_slider. The two leading zeros only keep the index in step, as the loop
    // starts at kVariation; the others mark 10%, 20% and 50%.
    const double marks[5] = {0.0, 0.0, 0.1, 0.2, 0.5};
    for (int32_t i = kVariation; i <= kThermals; ++i)
    {
        m_Wind[i] = Slider(this, 200, 0.0, 1.0, 0.05, 0.2, 0);
        ShowAsPercent(m_Wind[i]);
        m_Wind[i]->SetMarker(marks[i], qzstring());
        m_Wind[i]->SetValue(marks[i]);
    }
    for (int32_t i = 0; i < 5; ++i)
    {
        if (i != kDirection)
        {
            m_Wind[i]->SetTexts(s_TextNone.GetText(), s_TextStrong.GetText());
        }
        m_WindBoxes[i] = ValueBox(m_Wind[i], 80);
        table->AddChild(ConditionsLabel(s_TextWindRows[i].GetText(), true), 4, qzguimargin(8), 1);
        table->AddChild(m_Wind[i], 4, qzguimargin(8), 1);
        table->AddChild(m_WindBoxes[i], 4, qzguimargin(8), 1);
    }
    // Shown and heard, but without an action of its own yet.
    m_DefaultWind = new qzguibutton(s_TextDefaultWind.GetText());
    qzguiobject_ConnectWith(m_DefaultWind, 5, this, 36, m_DefaultWind);
    table->AttachChild(m_DefaultWind);
    box->AddChild(table, 18, {}, 1);

    m_Rose = new rose_picture(qzstring("menu/windrose.png"));
    m_Rose->SetNaturalSize(kRoseSize, kRoseSize);
    m_Rose->SetSize(kRoseSize, kRoseSize);
    m_Rose->SetHitMode(2);
    qzguiobject_ConnectWith(m_Rose, 3, this, 36, m_Rose);
    m_PreviewArrow = new qzguipicture(qzstring("menu/windrose_arrow.png"));
    m_PreviewArrow->SetHitMode(1);
    m_PreviewArrow->SetColour({0.0f, 0.95f, 0.0f, 0.4f});
    // Placed by SetArrow rather than by the layout: they change size with every wind.
    m_Rose->AddChild(m_PreviewArrow, 0, {}, 1);
    m_AverageArrow = new qzguipicture(qzstring("menu/windrose_arrow.png"));
    m_AverageArrow->SetHitMode(1);
    m_Rose->AddChild(m_AverageArrow, 0, {}, 1);
    // Both arrows have their parent by now, which SetArrow needs to centre them. Size 0 keeps the
    // preview out of sight until it is first updated.
    SetArrow(m_PreviewArrow, 0);
    SizeAverageArrow();
    box->AddChild(m_Rose, 12, {}, 1);

    // Wrapped to the rose's width, line breaks kept.
    qzguitext* hint = qzguitext::ConstructLabel(s_TextRoseHint.GetText(), 0, {0.0f, 0.0f, 0.0f, 1.0f}, 0);
    hint->SetNaturalSize(kRoseSize, hint->GetNaturalHeight());
    // Never wider than the rose: the frame around both would clip a line the layout lets run wider.
    hint->SetMaxSize(kRoseSize, qzguiitem::kMaxSize);
    box->AddChild(hint, 12, {}, 1);
    m_Pages[kWindPage]->AddChild(box, 7, qzguimargin(8), 1);

    AddTimer(qzguitimer::kPeriodic, kPreviewPeriod, 37, 0.0, -1);
}

// Gives the rose's present width, or kRoseSize while it has none. The result is above 0 in either
// case, which PressRose relies on when it divides by its square.
int32_t qzwindowgeneralsettings::RoseWidth() const
{
    const int32_t width = m_Rose->GetWidth();
    return width > 0 ? width : kRoseSize;
}

// The square root makes the square of the arrow's size grow in step with the speed: a quarter of
// kMaximumWindSpeed gives half the rose's width, 128 of 256. PressRose uses the inverse, so the
// arrow reaches as far from the centre as the point pressed. A speed above the maximum gives an
// arrow larger than the rose.
int32_t qzwindowgeneralsettings::ArrowSize(double speed, int32_t roseWidth)
{
    const double size = std::sqrt(speed / kMaximumWindSpeed) * roseWidth;
    // A speed below 0 or not a number shows no arrow rather than a negative or undefined size.
    return std::isfinite(size) && size > 0.0 ? static_cast<int32_t>(size) : 0;
}

// Takes the speed from the slider, not from the settings, so the arrow follows the user even while
// the posted wind still waits in the queue.
void qzwindowgeneralsettings::SizeAverageArrow()
{
    SetArrow(m_AverageArrow, ArrowSize(SliderValue(m_Wind[kSpeed]), RoseWidth()));
    m_Rose->InvalidateLayout();
}

// The preset lists are rebuilt from scratch, so the function can be called again without doubling
// their entries.
void qzwindowgeneralsettings::FillConditions(const qzsettings_simulator& settings)
{
    m_WeatherPresets->GetList()->Clear();
    // The placeholder takes index 0, which moves the presets up by one: preset 0 is entry 1.
    // OnConditionsChange subtracts that 1 again and treats entry 0 as no preset.
    m_WeatherPresets->AddItem(s_TextSelectPreset.GetText());
    for (uint64_t i = 0; i < settings.condition_presets.GetCount(); ++i)
    {
        m_WeatherPresets->AddItem(settings.condition_presets[i].name);
    }
    Select(m_WeatherPresets, 0);
    m_WindPresets->GetList()->Clear();
    m_WindPresets->AddItem(s_TextSelectPreset.GetText());
    if (const qzscenery* scenery = qzsim::GetScenery())
    {
        for (uint64_t i = 0; i < scenery->wind_settings.GetCount(); ++i)
        {
            m_WindPresets->AddItem(scenery->wind_settings[i].name);
        }
    }
    Select(m_WindPresets, 0);

    const qzsceneryconditions& conditions = settings.conditions;
    m_Time->SetValue(settings.time_of_day);
    m_Haze->SetValue(conditions.visibility);
    m_Clouds[kCumulusAltitude]->SetValue(conditions.clouds.cumulus_height);
    m_Clouds[kCumulusDensity]->SetValue(conditions.clouds.cumulus_density);
    m_Clouds[kCirrusAltitude]->SetValue(conditions.clouds.cirrus_height);
    m_Clouds[kCirrusDensity]->SetValue(conditions.clouds.cirrus_density);
    m_Wind[kSpeed]->SetValue(conditions.wind_speed);
    m_Wind[kDirection]->SetValue(conditions.wind_direction);
    m_Wind[kVariation]->SetValue(conditions.wind_variation);
    m_Wind[kTurbulence]->SetValue(conditions.wind_turbulence);
    m_Wind[kThermals]->SetValue(conditions.wind_thermals);
    m_ShowWindfield->SetChecked(settings.show_windfield);
    m_AverageArrow->angle = static_cast<float>(conditions.wind_direction);
    SizeAverageArrow();
}

// Applies the haze and cloud sliders together, first to m_Backup and then, through the command
// queue, to the simulation. The refresh button, a weather preset and CommitConditions all end up
// here.
void qzwindowgeneralsettings::ApplyClouds()
{
    qzsettings_clouds clouds;
    clouds.cumulus_density = SliderValue(m_Clouds[kCumulusDensity]);
    clouds.cumulus_height = SliderValue(m_Clouds[kCumulusAltitude]);
    // The page has no sliders for this layer, so both of its values are written as 0, as
    // CommitConditions does for its comparison.
    clouds.cumulus_mediocris_density = 0.0;
    clouds.cumulus_mediocris_height = 0.0;
    clouds.cirrus_density = SliderValue(m_Clouds[kCirrusDensity]);
    clouds.cirrus_height = SliderValue(m_Clouds[kCirrusAltitude]);
    const double visibility = SliderValue(m_Haze);
    // Only the haze and the clouds change: the wind and thermal height stay as they are, in the backup too (the
    // wind as the sliders set it, which may still wait in the queue).
    qzsceneryconditions kept = qzsim::GetSettings().conditions;
    kept.visibility = visibility;
    kept.clouds = clouds;
    kept.wind_speed = SliderValue(m_Wind[kSpeed]);
    kept.wind_direction = SliderValue(m_Wind[kDirection]);
    kept.wind_variation = SliderValue(m_Wind[kVariation]);
    kept.wind_turbulence = SliderValue(m_Wind[kTurbulence]);
    kept.wind_thermals = SliderValue(m_Wind[kThermals]);
    // The backup becomes the new point of comparison: CommitConditions checks the clouds against
    // it and so need not apply the same clouds a second time.
    m_Backup.conditions = kept;
    // The record is taken when the command runs, so that a wind posted before it is not undone.
    qzsim::GetCommandQueue().PostFunction(
        [visibility, clouds]
        {
            qzsceneryconditions conditions = qzsim::GetSettings().conditions;
            conditions.visibility = visibility;
            conditions.clouds = clouds;
            qzsim::ApplyConditions(conditions);
        });
}

// Posts the whole wind as the sliders show it. With reset the preset list goes back to its
// placeholder, since a wind set by hand is no longer the preset's; CommitConditions passes false,
// so the chosen preset stays selected.
void qzwindowgeneralsettings::PostWind(bool reset)
{
    // PressRose sets two sliders in a row, and their changes come back here through
    // OnConditionsChange; the flag drops those calls.
    if (m_PressingRose)
    {
        return;
    }
    // SetWind gets its values by position: speed, direction, variation, turbulence, thermals,
    // thermal height. The height has no slider and is taken over from the current settings.
    const double values[6] = {SliderValue(m_Wind[kSpeed]),     SliderValue(m_Wind[kDirection]),
                              SliderValue(m_Wind[kVariation]), SliderValue(m_Wind[kTurbulence]),
                              SliderValue(m_Wind[kThermals]),  qzsim::GetSettings().conditions.wind_thermal_max_height};
    qzsim::GetCommandQueue().PostConditions(&qzsim::SetWind, values);
    if (reset && EntryCount(m_WindPresets) > 0 && Selected(m_WindPresets) != 0)
    {
        Select(m_WindPresets, 0);
    }
}

void qzwindowgeneralsettings::PressRose(double dx, double dy)
{
    // The pressed side is where the wind comes from, as the rose's letters and the direction slider name it: north
    // is up on the screen, so a press above the centre (dy < 0) is 0 degrees and one at the right rim 90.
    // 0.0 - dy, not -dy: the centre itself must give +0, which atan2 reads as north, not -0 (south).
    const double direction = RoseAngle(dx, 0.0 - dy);
    const double width = RoseWidth();
    // The two sliders' own changes would post the wind half set; the press posts it once, whole.
    m_PressingRose = true;
    m_Wind[kDirection]->SetValue(direction);
    m_AverageArrow->angle = static_cast<float>(direction);
    // The speed grows with the square of the distance and reaches the maximum at the rim. In a
    // rose 256 wide the divisor is 16384: a press 64 from the centre gives 4096 / 16384, a quarter
    // of the maximum. A corner of the picture lies beyond the rim and gives twice the maximum,
    // which is left to the slider's own range.
    m_Wind[kSpeed]->SetValue((dx * dx + dy * dy) * kMaximumWindSpeed / (width * width * 0.25));
    // Cleared before the post, as PostWind returns at once while it is set.
    m_PressingRose = false;
    PostWind(true);
}

void qzwindowgeneralsettings::OnPeriodic()
{
    UpdateWindPreview();
    LogLayout();
}

// Logs the rectangles of the window and its cancel button and the average wind angle, but only
// under the test switch, while the window is shown and when one of the nine numbers has changed.
void qzwindowgeneralsettings::LogLayout()
{
    if (qzsim_testswitch::Get().GetMode() == qzsim_testswitch::mode::off || !IsShown() || qzgui_Root == nullptr)
    {
        return;
    }
    const int32_t screen = qzgui_Root->GetHeight();
    const qzguiarea& window = GetAbsoluteRect();
    const qzguiarea& cancel = m_Buttons->GetCancelButton()->GetAbsoluteRect();
    const int32_t angle = m_AverageArrow != nullptr ? static_cast<int32_t>(std::lround(m_AverageArrow->angle)) : 0;
    const int32_t now[9] = {window.x, screen - window.y - window.height, window.width, window.height,
                            cancel.x, screen - cancel.y - cancel.height, cancel.width, cancel.height,
                            angle};
    if (std::equal(now, now + 9, m_LoggedLayout))
    {
        return;
    }
    std::copy(now, now + 9, m_LoggedLayout);
    qzsysdebug::Debug(false, "qzwindowgeneralsettings", "settings window rect=%d %d %d %d cancel=%d %d %d %d wind=%d\n",
                      now[0], now[1], now[2], now[3], now[4], now[5], now[6], now[7], now[8]);
}

// Turns and sizes the preview arrow by the wind at the first player's viewer position at the
// current simulation time, so it moves with the simulated wind while the average arrow follows the
// sliders.
void qzwindowgeneralsettings::UpdateWindPreview()
{
    qzvector3d position;
    if (const qzsimplayer* pilot = qzsim::GetPlayer(0))
    {
        position = pilot->GetViewerPosition();
    }
    qzvector3d wind;
    if (qzwindinterface* interface = qzwindinterface::GetCurrent())
    {
        interface->GetWind(wind, qzsim_frame::Get().simulation_time, position, 0, -1, 0.0);
    }
    // No wind has no direction: the arrow rests at 0 (atan2 of two zeros would turn it to either end).
    const bool calm = wind.x == 0.0 && wind.y == 0.0;
    // The vector points to where the air moves, while the rose names where it comes from, hence
    // the minus signs: wind.x = 5 with wind.y = 0 blows east and gives -90, west.
    m_PreviewArrow->angle = calm ? 0.0f : static_cast<float>(RoseAngle(-wind.x, -wind.y));
    // The vertical part counts too, so in purely rising air the arrow has a size although it rests
    // at 0.
    const double speed = std::sqrt(wind.x * wind.x + wind.y * wind.y + wind.z * wind.z);
    SetArrow(m_PreviewArrow, ArrowSize(speed, RoseWidth()));
    m_Rose->InvalidateLayout();
}

// Handles a change event from either page and returns false for a sender it does not know, so the
// caller can look further. assignBack is set for what was written into working; it is not touched
// for clouds and wind, which take the command queue instead.
bool qzwindowgeneralsettings::OnConditionsChange(qzguiobject* sender, qzsettings_simulator& working, bool& assignBack)
{
    if (sender == m_Time)
    {
        working.time_of_day = SliderValue(m_Time);
        assignBack = true;
    }
    else if (sender == m_Haze)
    {
        working.conditions.visibility = SliderValue(m_Haze);
        assignBack = true;
    }
    else if (sender == m_Refresh)
    {
        // Once the sliders are applied the list returns to its placeholder, as clouds set by hand
        // belong to no preset.
        ApplyClouds();
        Select(m_WeatherPresets, 0);
    }
    else if (sender == m_WeatherPresets)
    {
        const int32_t n = Selected(m_WeatherPresets);
        const qzlist<qzsceneryconditions>& presets = qzsim::GetSettings().condition_presets;
        // Entry n is preset n - 1, so 3 chooses presets[2]. The placeholder, no choice (-1) and an
        // entry past the present number of presets change nothing.
        if (n >= 1 && static_cast<uint64_t>(n) <= presets.GetCount())
        {
            // Only clouds and visibility are taken from a weather preset; its wind values are left
            // aside.
            const qzsceneryconditions& preset = presets[static_cast<uint64_t>(n - 1)];
            m_Clouds[kCumulusAltitude]->SetValue(preset.clouds.cumulus_height);
            m_Clouds[kCumulusDensity]->SetValue(preset.clouds.cumulus_density);
            m_Clouds[kCirrusAltitude]->SetValue(preset.clouds.cirrus_height);
            m_Clouds[kCirrusDensity]->SetValue(preset.clouds.cirrus_density);
            m_Haze->SetValue(preset.visibility);
            // Comes last because it collects its values from the five sliders set above.
            ApplyClouds();
        }
    }
    else if (sender == m_Rose)
    {
        const qzguiarea& rect = m_Rose->GetAbsoluteRect();
        // GUI coordinates grow upwards; the rose's sense of dy is the screen's, downwards.
        const double dx = qzgui_MouseX - (rect.x + rect.width * 0.5);
        const double dy = (rect.y + rect.height * 0.5) - qzgui_MouseY;
        PressRose(dx, dy);
    }
    else if (sender == m_Wind[kSpeed])
    {
        SizeAverageArrow();
        PostWind(true);
    }
    else if (sender == m_Wind[kDirection])
    {
        m_AverageArrow->angle = static_cast<float>(SliderValue(m_Wind[kDirection]));
        PostWind(true);
    }
    else if (sender == m_Wind[kVariation] || sender == m_Wind[kTurbulence] || sender == m_Wind[kThermals])
    {
        PostWind(true);
    }
    else if (sender == m_WindPresets)
    {
        const int32_t n = Selected(m_WindPresets);
        const qzscenery* scenery = qzsim::GetScenery();
        if (scenery != nullptr && n >= 1 && static_cast<uint64_t>(n) <= scenery->wind_settings.GetCount())
        {
            const wind_setting preset = scenery->wind_settings[static_cast<uint64_t>(n - 1)];
            // These changes come back as slider events, which post a partly set wind and move the
            // list to its placeholder. The complete post and the new selection further down put
            // both right.
            m_Wind[kSpeed]->SetValue(preset.speed);
            m_Wind[kVariation]->SetValue(preset.variation);
            m_Wind[kThermals]->SetValue(preset.thermals);
            m_Wind[kDirection]->SetValue(preset.direction);
            m_Wind[kTurbulence]->SetValue(preset.turbulence);
            // Taken from the preset and not read back from the sliders, so their ranges cannot
            // alter the numbers. It is posted after the slider events so that the complete wind
            // comes last.
            const double values[6] = {preset.speed,     preset.direction,
                                      preset.variation, preset.turbulence,
                                      preset.thermals,  qzsim::GetSettings().conditions.wind_thermal_max_height};
            qzsim::GetCommandQueue().PostConditions(&qzsim::SetWind, values);
            // Restores the preset's entry if the slider events above have reset the list.
            if (Selected(m_WindPresets) != n)
            {
                Select(m_WindPresets, n);
            }
        }
    }
    else if (sender == m_ShowWindfield)
    {
        working.show_windfield = m_ShowWindfield->IsChecked();
        assignBack = true;
    }
    else if (sender == m_DefaultWind || sender == m_Clouds[0] || sender == m_Clouds[1] || sender == m_Clouds[2] ||
             sender == m_Clouds[3])
    {
        // The clouds wait for the refresh button, a preset or OK; the default-wind button has no action yet.
    }
    else
    {
        return false;
    }
    return true;
}

// Time, visibility and the wind-field box are written into next; clouds and wind are not, since
// they go through the command queue.
void qzwindowgeneralsettings::CommitConditions(qzsettings_simulator& next)
{
    const qzsettings_clouds& before = m_Backup.conditions.clouds;
    // Has to be filled in the same way as in ApplyClouds, zeros included, or untouched clouds
    // could count as changed.
    qzsettings_clouds shown;
    shown.cumulus_density = SliderValue(m_Clouds[kCumulusDensity]);
    shown.cumulus_height = SliderValue(m_Clouds[kCumulusAltitude]);
    shown.cumulus_mediocris_density = 0.0;
    shown.cumulus_mediocris_height = 0.0;
    shown.cirrus_density = SliderValue(m_Clouds[kCirrusDensity]);
    shown.cirrus_height = SliderValue(m_Clouds[kCirrusAltitude]);
    if (qzsettings_clouds::Differs(before, shown))
    {
        ApplyClouds();
    }
    // Posted whether or not the wind has changed, unlike the clouds above.
    PostWind(false);
    next.time_of_day = SliderValue(m_Time);
    next.conditions.visibility = SliderValue(m_Haze);
    next.show_windfield = m_ShowWindfield->IsChecked();
}
