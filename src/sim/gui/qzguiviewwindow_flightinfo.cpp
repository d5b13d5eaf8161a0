/*
 * Turns the pilot's aircraft and the frame rate into text lines stacked from the bottom of the
 * content upward, and keeps the window just large enough for them. DrawContents loads each figure
 * into its value model, formats it, and records the widest label and value. Update reads those two
 * maxima through ContentWidthFor, so a wider text enlarges the window at the next update after the
 * draw that measured it. The height comes from CountLines instead, which must list the same lines
 * as DrawContents. Both maxima live as long as the window and only grow.
 */
#include "sim/gui/qzguiviewwindow_flightinfo.h"

#include "core/strings/qzlocalizedtext.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"
#include "gui/base/qzgui_state.h"
#include "gui/base/qzgui_vertexbatch.h"
#include "gui/base/qzguiframe.h"
#include "renderer/qzrenderer.h"
#include "sim/gui/qzguiviewwindow_console.h"
#include "sim/gui/qzsimview.h"
#include "sim/qzsim_followedmodel.h"
#include "sim/qzsim_frame.h"
#include "sim/qzsim_groundmodel.h"
#include "sim/qzsim_placement.h"
#include "sim/qzsimplayer.h"
#include "world/qzscenery.h"
#include "world/qzsim_scenery.h"
#include "xgl/textures/qzrenderer_font.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace
{
constexpr char kFlightInfoTextSource[] = __FILE__;
constexpr char kFlightInfoTextContext[] = "simview";

// clang-format off
qzlocalizedtext s_TextVelocity(kFlightInfoTextSource, kFlightInfoTextContext, "TextVelocity", u"Velocity");
qzlocalizedtext s_TextHeight(kFlightInfoTextSource, kFlightInfoTextContext, "TextHeight", u"Height (AGL)");
qzlocalizedtext s_TextAltitude(kFlightInfoTextSource, kFlightInfoTextContext, "TextAltitudeNN", u"Altitude (ASL)");
qzlocalizedtext s_TextRpm(kFlightInfoTextSource, kFlightInfoTextContext, "TextRPM", u"RPM");
qzlocalizedtext s_TextDistance(kFlightInfoTextSource, kFlightInfoTextContext, "TextDistance", u"Distance");
qzlocalizedtext s_TextFps(kFlightInfoTextSource, kFlightInfoTextContext, "TextFPS", u"FPS");

// clang-format on

qzstring ColonLabel(const qzlocalizedtext& text)
{
    qzstring label = text.GetText();
    label.AppendChar(u':');
    return label;
}

double Magnitude(const qzvector3d& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}
} // namespace

qzguiviewwindow_flightinfo::qzguiviewwindow_flightinfo(qzsimplayer* player)
    : qzguiviewwindow(player)
{
    // Without a font yet the line height is 2 and the content starts 7 * 2 + 10 = 24 pixels high;
    // Update corrects this once the font gives other line heights.
    LayOut(*this, GetLineHeight());
}

void qzguiviewwindow_flightinfo::LayOut(qzguiviewwindow& window, int32_t lineHeight)
{
    constexpr int32_t kUnbounded = 10000;
    qzguiframe* content = window.GetContentArea();
    content->SetSizing(0, 0);
    content->SetMinSize(0, 0);
    content->SetMaxSize(kUnbounded, kUnbounded);
    // With a font 14 pixels high a line takes 16, so the content is 248 by 7 * 16 + 10 = 122.
    content->SetNaturalSize(kContentWidth, kMinimumLines * lineHeight + kLinePadding);
    window.SetMinSize(0, 0);
    window.SetMaxSize(kUnbounded, kUnbounded);
    window.SetSizing(4, 4);
    window.SetHitMode(2);
    window.SetResizeBorder(qzguimargin());
}

int32_t qzguiviewwindow_flightinfo::GetLineHeight() const
{
    const qzrenderer_font* font = qzguiviewwindow_console::GetTextFont();
    return (font != nullptr ? font->height : 0) + 2;
}

int32_t qzguiviewwindow_flightinfo::CountLines() const
{
    const qzsimplayer* player = GetPlayer();
    const qzsim_followedmodel* aircraft = player != nullptr ? player->GetAircraft() : nullptr;
    if (aircraft == nullptr)
    {
        return 1;
    }
    qzlist<double> engines;
    aircraft->GetEngineSpeeds(engines);
    // The cap keeps the narrowing to 32 bits and the later product with the line height small,
    // whatever the engine count. Four engines give 10 lines.
    return 6 + int32_t(std::min<uint64_t>(engines.GetCount(), 1000));
}

int32_t qzguiviewwindow_flightinfo::ContentHeightFor(int32_t lines) const
{
    // At 16 pixels a line, one engine (7 lines) needs 122 pixels and four engines (10 lines) need
    // 170; a lone frame rate still gets 122.
    return std::max(lines, kMinimumLines) * GetLineHeight() + kLinePadding;
}

int32_t qzguiviewwindow_flightinfo::ContentWidthFor() const
{
    // With the default column the fixed parts are 4 + 160 + 4 = 168 pixels, so the window widens
    // only once a value is wider than 80.
    return std::max(kContentWidth, kTextInset + m_ValueColumn + m_WidestValue + kTextInset);
}

qzguiarea qzguiviewwindow_flightinfo::GetDrawnTextArea() const
{
    return GetContentArea()->GetAbsoluteRect();
}

void qzguiviewwindow_flightinfo::Update()
{
    qzguiframe* content = GetContentArea();
    if (IsShown())
    {
        // Growing in the GUI's upward y would push the title off the top of the screen: the top edge stays.
        const int32_t top = GetRect().y + GetHeight();
        // Taken before any resize, as the difference between window and content, so that the room
        // on the screen can be compared with the content alone.
        const int32_t frame = GetHeight() - content->GetHeight(); // title strip and borders
        const int32_t wanted = std::min(ContentHeightFor(CountLines()), GetRoomBelowMenuBar() - frame);
        // A longer value (a faster model, other units, another language's labels) widens it; the base keeps it on
        // the screen, so its right edge never cuts a value.
        const int32_t width = ContentWidthFor();
        // The height follows the lines both ways, but the width only grows, so the window does not
        // twitch as digits come and go. A wanted height of zero or less means no room, and the
        // present height stays.
        if ((wanted > 0 && wanted != content->GetHeight()) || width > content->GetWidth())
        {
            content->SetNaturalSize(std::max(width, content->GetWidth()), wanted > 0 ? wanted : content->GetHeight());
            InvalidateLayout();
            // The base has to lay the window out here, because the next line needs the new height.
            // With the top at 600, growing from 150 to 180 moves y from 450 to 420.
            qzguiviewwindow::Update();
            SetPosition(GetRect().x, top - GetHeight());
        }
    }
    qzguiviewwindow::Update();
}

int32_t qzguiviewwindow_flightinfo::MeasureText(const qzstring& text, const qzrenderer_font& font)
{
    const qzlist<qzxfont_glyph>& glyphs = font.GetGlyphs();
    // Summed in 64 bits and capped on return, so that a very long text cannot wrap to a negative
    // width.
    int64_t width = 0;
    for (uint64_t i = 0; i < text.GetLength(); ++i)
    {
        const uint32_t code = text.GetData()[i];
        // The upper bound also guards the table access below, since the code itself is the index.
        if (code >= 32 && code < glyphs.GetCount())
        {
            width += glyphs[code].width;
        }
    }
    return int32_t(std::min<int64_t>(width, INT32_MAX));
}

void qzguiviewwindow_flightinfo::DrawContents()
{
    qzrenderer_font* font = qzguiviewwindow_console::GetTextFont();
    if (font == nullptr)
    {
        return;
    }
    // Both lists are reached through static functions and so outlive this call; clearing them
    // makes the batch start without glyphs left from an earlier text.
    qzlist<qzrenderer_vertex4>& vertices = qzrenderer_font::GetGlyphVertices();
    qzlist<uint16_t>& indices = qzrenderer_font::GetGlyphIndices();
    vertices.Clear();
    indices.Clear();

    const qzguiarea& area = GetContentArea()->GetAbsoluteRect();
    const int32_t lineHeight = GetLineHeight();
    const int32_t x0 = area.x + kTextInset;
    // Lines that would reach above the content (a window cut to the screen) are left out.
    const int32_t highest = area.y + area.height - font->height;
    // The first line sits lowest, each further one a line above it.
    int32_t y = area.y + kTextInset - lineHeight;
    m_DrawnTexts.clear();
    const auto draw = [&](int32_t x, const qzstring& text)
    {
        qzsimview::DrawOutlinedText(x, y, text, *font);
        // The layout check takes UTF-8 bytes, while the width is measured on the original string,
        // whose units index the glyph table.
        const qzstring_u8 bytes = qzstring_u8::ConstructFromString(text);
        m_DrawnTexts.push_back(
            {std::string(bytes.GetData(), bytes.GetLength()), {x, y, MeasureText(text, *font), font->height}});
    };
    // Formats the value at once, so a value model may be set again as soon as this returns. The
    // step up comes first, which is why y starts one line below the first text. It is taken for a
    // line left out too, so once one line is too high all later ones are as well.
    const auto line = [&](const qzlocalizedtext& label, const qzguirange<double>& value)
    {
        y += lineHeight;
        const qzstring labelText = ColonLabel(label);
        const qzstring valueText = value.FormatValue();
        // Measured also when left out, so that the window widens before the line shows.
        m_ValueColumn = std::max(m_ValueColumn, MeasureText(labelText, *font) + kTextInset);
        // The column is settled before this line is drawn: a label 170 pixels wide moves it from
        // 160 to 174.
        m_WidestValue = std::max(m_WidestValue, MeasureText(valueText, *font));
        if (y <= highest)
        {
            draw(x0, labelText);
            draw(x0 + m_ValueColumn, valueText);
        }
    };

    qzsimplayer* player = GetPlayer();
    const qzsim_followedmodel* aircraft = player != nullptr ? player->GetAircraft() : nullptr;
    if (aircraft != nullptr)
    {
        const qzvector3d position = aircraft->GetPosition();
        const qzscenery* scenery = qzsim::GetScenery();
        qzsim_groundmodel ground;
        aircraft->GetGroundModel(ground);
        const qzvector3d viewer = player->GetViewerPosition();
        // The length of the whole velocity vector, climb and sink included: (3, 0, 4) shows as 5
        // before conversion to the user's units.
        GetValueModel(kAirspeed).SetValue(Magnitude(aircraft->GetVelocity()));
        // The scenery's offset lifts its local zero to the altitude shown: z = 12 over an offset
        // of 450 gives 462. Without scenery z stands alone.
        GetValueModel(kAltitude).SetValue(position.z + (scenery != nullptr ? scenery->height_offset : 0.0));
        GetValueModel(kHeight).SetValue(qzsim::GetHeightAboveGround(ground));
        GetValueModel(kDistance).SetValue(
            Magnitude({position.x - viewer.x, position.y - viewer.y, position.z - viewer.z}));

        // The name has no value column, so it takes its step and its height test here instead of
        // through line. Its width does not enter the maxima that widen the window.
        y += lineHeight;
        const qzstring name = aircraft->GetDisplayName();
        if (y <= highest)
        {
            // In a content 248 wide, a name of 100 pixels starts 124 - 50 = 74 from the left edge.
            draw(area.x + area.width / 2 - MeasureText(name, *font) / 2, name);
        }
        line(s_TextVelocity, GetValueModel(kAirspeed));
        line(s_TextHeight, GetValueModel(kHeight));
        line(s_TextAltitude, GetValueModel(kAltitude));
        qzlist<double> engines;
        aircraft->GetEngineSpeeds(engines);
        for (const double speed : engines)
        {
            // One model serves every engine in turn, which works because line formats the text
            // before the next speed is set.
            GetValueModel(kEngineRpm).SetValue(speed);
            line(s_TextRpm, GetValueModel(kEngineRpm));
        }
        line(s_TextDistance, GetValueModel(kDistance));
    }
    GetValueModel(kFrameRate).SetValue(qzsim_frame::Get().frame_rate);
    // The gap is paid for by kLinePadding. With 16-pixel lines and seven of them, the frame rate
    // lies at 4 + 6 * 16 + 4 = 104, under the limit of 122 - 14 = 108.
    y += 4;
    line(s_TextFps, GetValueModel(kFrameRate));

    qzsimview::DrawGlyphBatch(*font);
}
