#pragma once
#include "shell/qzshell_painter.h"
#include "sim/gui/qzguiviewwindow_dial.h"

class qzpaint;

// The compass with the wind arrow: the rose turned so that the aircraft's heading points up, the aircraft over it
// and the horizontal wind as an arrow that grows with the wind's speed. One per pilot; render thread only.
class qzguiviewwindow_compass : public qzguiviewwindow_dial
{
public:
    qzguiviewwindow_compass(qzsimplayer* player, qzshell_painter* painter);
    ~qzguiviewwindow_compass() override;

    // The view-set factory: the simulator's painter as the dials draw with it.
    static qzguiviewwindow* Create(qzsimplayer* player, qzpaint* painter);

    // Loads the rose, arrow and aircraft textures after the base's open, inside the renderer's staging.
    void Open() override;
    // The toolkit's close, then the textures go.
    void Close() override;
    void DrawContents() override;

    const qzshell_paintstyle& GetRoseStyle() const { return m_Rose; }

    const qzshell_paintstyle& GetArrowStyle() const { return m_Arrow; }

private:
    void ReleaseTextures();

    qzshell_paintstyle m_Rose;
    qzshell_paintstyle m_Arrow;
    qzshell_paintstyle m_Airplane;
};
