/*
 * Sets up a second form of the model information record and ties its keys to its fields. Many keys
 * match those of modelinformation, but contacts are held in a fixed array with a separate count
 * and size key, and descriptions have one key per language suffix instead of a single list. The
 * code here covers only defaults and the member table; it computes no flag word.
 */
#include "physics/model/modelinformation_legacy.h"

#include "core/memory/qzmemory.h"
#include "core/types/qzmember_declare.h"
#include "physics/model/qzmember_grouped_array.h"

modelinformation_legacy::modelinformation_legacy()
{
    // Only the first contact gets its size here; the other elements keep what their declaration
    // gives them.
    m_ContactSize[0] = 0.2;
}

void modelinformation_legacy::DeclareMembers(qztype& type)
{
    using L = modelinformation_legacy;
    type.AddMember(qzmember_Declare("ContactNumber", &L::m_ContactNumber));
    // The array length is part of the member's type, so kContacts must agree with the length of
    // m_ContactPoint, which is reached by offset. The key is singular here, whereas
    // modelinformation uses "ContactPoints".
    type.AddMember(qzmemory_Create<qzmember_grouped_array<qzvector3d, kContacts>>(
        "ContactPoint", 0u, qzmember_OffsetOf(&L::m_ContactPoint)));
    type.AddMember(qzmember_Declare("ContactSize", &L::m_ContactSize));
    type.AddMember(qzmember_Declare("Scale", &L::m_Scale));
    type.AddMember(qzmember_Declare("Mass", &L::m_Mass));
    type.AddMember(qzmember_Declare("WingSpan", &L::m_WingSpan));
    type.AddMember(qzmember_Declare("SinceVersion", &L::m_SinceVersion));
    type.AddMember(qzmember_Declare("MaximumSpeed", &L::m_MaximumSpeed));
    type.AddMember(qzmember_Declare("MinimumSpeed", &L::m_MinimumSpeed));
    // The three speed ranges have no counterpart in modelinformation, which keeps only the minimum
    // and maximum speed.
    type.AddMember(qzmember_Declare("NormalSpeedRange", &L::m_NormalSpeedRange));
    type.AddMember(qzmember_Declare("CautionSpeedRange", &L::m_CautionSpeedRange));
    type.AddMember(qzmember_Declare("FlapSpeedRange", &L::m_FlapSpeedRange));
    type.AddMember(qzmember_Declare("Helicopter", &L::m_Helicopter));
    type.AddMember(qzmember_Declare("Quadcopter", &L::m_Quadcopter));
    type.AddMember(qzmember_Declare("Airplane", &L::m_Airplane));
    type.AddMember(qzmember_Declare("Glider", &L::m_Glider));
    type.AddMember(qzmember_Declare("FloatPlane", &L::m_FloatPlane));
    type.AddMember(qzmember_Declare("Jet", &L::m_Jet));
    type.AddMember(qzmember_Declare("ScaleModel", &L::m_ScaleModel));
    type.AddMember(qzmember_Declare("TrueScale", &L::m_TrueScale));
    type.AddMember(qzmember_Declare("Aerobatic", &L::m_Aerobatic));
    type.AddMember(qzmember_Declare("Special", &L::m_Special));
    type.AddMember(qzmember_Declare("Gear", &L::m_Gear));
    type.AddMember(qzmember_Declare("Retracts", &L::m_Retracts));
    type.AddMember(qzmember_Declare("Flaps", &L::m_Flaps));
    type.AddMember(qzmember_Declare("GliderEngine", &L::m_GliderEngine));
    type.AddMember(qzmember_Declare("ThrustReverse", &L::m_ThrustReverse));
    type.AddMember(qzmember_Declare("ExtendedStall", &L::m_ExtendedStall));
    // AutoThrottle and Autopilot exist only in this form; the flag word of modelinformation has no
    // bit for either.
    type.AddMember(qzmember_Declare("AutoThrottle", &L::m_AutoThrottle));
    type.AddMember(qzmember_Declare("Autopilot", &L::m_Autopilot));
    type.AddMember(qzmember_Declare("DisplayName", &L::m_DisplayName));
    type.AddMember(qzmember_Declare("DescriptionText", &L::m_DescriptionText));
    // Each language needs its own field and key here, so adding one means changing the class;
    // modelinformation stores the language inside each list entry instead.
    type.AddMember(qzmember_Declare("DescriptionTextEN", &L::m_DescriptionTextEN));
    type.AddMember(qzmember_Declare("DescriptionTextDE", &L::m_DescriptionTextDE));
    type.AddMember(qzmember_Declare("DescriptionTextFR", &L::m_DescriptionTextFR));
    type.AddMember(qzmember_Declare("DescriptionTextES", &L::m_DescriptionTextES));
    type.AddMember(qzmember_Declare("DescriptionTextJP", &L::m_DescriptionTextJP));
    type.AddMember(qzmember_Declare("DescriptionTextCN", &L::m_DescriptionTextCN));
    type.AddMember(qzmember_Declare("DescriptionTextRU", &L::m_DescriptionTextRU));
    type.AddMember(qzmember_Declare("Pilot", &L::m_Pilot));
}

QZ_REGISTER_TYPE(modelinformation_legacy);
