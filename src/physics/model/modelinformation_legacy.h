#pragma once
#include "core/numerics/qzvector2d.h"
#include "core/numerics/qzvector3d.h"
#include "core/strings/qzstring.h"
#include "core/types/qztype.h"

#include <cstdint>

// The older, fuller model information record, registered under the type name "object" so that old files
// naming it can still be created through the type registry; nothing else creates it. A plain record.
class modelinformation_legacy
{
public:
    QZ_DECLARE_TYPE(modelinformation_legacy, void, "object");

    static constexpr int kContacts = 32; // every contact array has exactly this many elements

    modelinformation_legacy();

    int32_t m_ContactNumber = 1;
    qzvector3d m_ContactPoint[kContacts]; // m, model frame
    double m_ContactSize[kContacts] = {}; // m; the first is 0.2
    double m_Scale = 1.0;
    double m_Mass = 0.0;     // kg
    double m_WingSpan = 0.0; // m
    int32_t m_SinceVersion = 50;
    double m_MaximumSpeed = 50.0;                // m/s
    double m_MinimumSpeed = 0.0;                 // m/s
    qzvector2d m_NormalSpeedRange{30.0, 80.0};   // m/s
    qzvector2d m_CautionSpeedRange{80.0, 100.0}; // m/s
    qzvector2d m_FlapSpeedRange{25.0, 40.0};     // m/s
    bool m_Helicopter = false;
    bool m_Quadcopter = false;
    bool m_Airplane = true;
    bool m_Glider = false;
    bool m_FloatPlane = false;
    bool m_Jet = false;
    bool m_ScaleModel = false;
    bool m_TrueScale = false;
    bool m_Aerobatic = false;
    bool m_Special = false;
    bool m_Gear = true;
    bool m_Retracts = false;
    bool m_Flaps = false;
    bool m_GliderEngine = false;
    bool m_ThrustReverse = false;
    bool m_ExtendedStall = false;
    bool m_AutoThrottle = false;
    bool m_Autopilot = true;
    qzstring m_DisplayName;
    qzstring m_DescriptionText;
    qzstring m_DescriptionTextEN;
    qzstring m_DescriptionTextDE;
    qzstring m_DescriptionTextFR;
    qzstring m_DescriptionTextES;
    qzstring m_DescriptionTextJP;
    qzstring m_DescriptionTextCN;
    qzstring m_DescriptionTextRU;
    qzstring m_Pilot;
};
