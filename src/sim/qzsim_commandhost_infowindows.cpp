/*
 * Maps each info window of the key commands to a static toggle of the view class, handing the
 * pilot over by address. The switch has no default, so an enumerator added without a case would do
 * nothing here.
 */
#include "sim/gui/qzsimview.h"
#include "sim/qzsim_commandhost.h"

void qzsim_commandhost::ToggleInfoWindow(qzsimplayer& pilot, infowindow window)
{
    switch (window)
    {
    case infowindow::flight_info:
        qzsimview::ToggleFlightInfoWindow(&pilot);
        break;
    // Two names differ from their targets: binoculars toggles the model view, radio the
    // transmitter window.
    case infowindow::binoculars:
        qzsimview::ToggleModelViewWindow(&pilot);
        break;
    case infowindow::vario:
        qzsimview::ToggleVarioWindow(&pilot);
        break;
    case infowindow::compass:
        qzsimview::ToggleCompassWindow(&pilot);
        break;
    case infowindow::radio:
        qzsimview::ToggleTransmitterWindow(&pilot);
        break;
    case infowindow::model_functions:
        qzsimview::ToggleModelFunctionsWindow(&pilot);
        break;
    case infowindow::speed:
        qzsimview::ToggleSpeedWindow(&pilot);
        break;
    case infowindow::radar:
        qzsimview::ToggleRadarWindow(&pilot);
        break;
    }
}
