#pragma once
#include "core/numerics/qzvector3d.h"

#include <cstdint>

class qzsceneryconditions;
class qzsimplayer;
class qzstring;
struct qzscenery_matrixobject;

// One cloud layer as the sky rebuilds it: a layer kind, its height, its extent in x and y (m), the fixed 100.0
// and its density, in the order the sky reads them.
struct qzsim_cloudlayer
{
    int32_t kind = 0;
    double height = 0.0;
    double extent_x = 0.0; // m
    double extent_y = 0.0; // m
    double scale = 100.0;
    double density = 0.0;
};

// The layers of one conditions record and the point the sky centres them on.
struct qzsim_cloudlayers
{
    static constexpr int32_t kMaximum = 3;
    static constexpr qzvector3d kOrigin{4517590.878848932, 0.0, 4487348.40886592};

    qzsim_cloudlayer layers[kMaximum];
    int32_t count = 0;
};

// The operations the menu bar, the quick-launch bar, the pickers, the info and conditions windows and the network
// call, mostly from posted commands: leaving, loading a scenery or a pilot's aircraft, ending two-pilot mode, the
// flight conditions, the display aids and the split screen. A slot other than 0 and 1, or an empty one, does
// nothing. Each change the menus show ends with the command host's menu refresh. Render thread, never during the
// compute step.
namespace qzsim
{
// The program's exit request becomes quit; a quit already asked for stays.
void RequestQuit();
// Mouse steering ends, then the flight module goes back to the previous screen.
void BackToMainMenu();

// The slot's aircraft from its model settings: placed at a start position with the viewer there unless it kept its
// pose (keepPose, see LoadModel); slot 1 flying makes two pilots and, from no split, the vertical split. Ends one
// hold of the load screen, which the picker began. False for a slot that is not there.
bool LoadPlayerAircraft(int32_t slot, bool keepPose);
// The scenery of that plain folder name (a network host may send any text: anything else is refused with a log
// line, the loaded scenery staying); every flying pilot is put at a start position of the new load with the
// viewer at its viewer point.
bool LoadScenery(const qzstring& name);
// With two pilots flying: pilot 1's aircraft and playback model leave the scene, its recorder and aircraft choice
// go, the split ends and one pilot is left.
void RemovePlayer2Aircraft();

// The record becomes the current conditions and, unless the scenery is a photo sphere, the clouds are rebuilt.
void ApplyConditions(const qzsceneryconditions& conditions);
// The cloud layers of a record: cumulus, cumulus mediocris and cirrus, each only above a density of 0.1 and with
// a height that is a number, limited to the Conditions page's range (m): 500 to 5000 for the two cumulus kinds,
// 7000 to 12000 for cirrus.
qzsim_cloudlayers BuildCloudLayers(const qzsceneryconditions& conditions);

// Display aids, by pilot or by slot.
void ToggleFlightPath(qzsimplayer& pilot);
void ToggleFlightPath(int32_t slot);
void ClearFlightPath(int32_t slot);
void TogglePositionGuide(qzsimplayer& pilot);
void TogglePositionGuide(int32_t slot);
void ToggleVirtualGrid(int32_t slot);
void ToggleF3AGrid(int32_t slot);
void ToggleSmoke();
// The shell settings' switches, changed under the settings mutex with the changed mark set.
void ToggleFpsDisplay();
void ToggleSunGlare();
// 0 none, 1 horizontal, 2 vertical; any other mode is ignored.
void SetSplitscreen(int32_t mode);
} // namespace qzsim

// The scenery's refraction shaders' per-draw writer: the object's model matrix as 16 floats at its offset in the
// shader's uniform buffer (which the caller has checked holds them). Always true. Drawing thread.
bool qzsim_SetObjectMatrixUniform(uint8_t* uniformBuffer, const qzscenery_matrixobject& object);
