#pragma once
#include "core/memory/qzlist.h"
#include "core/numerics/qzvector3d.h"
#include "core/numerics/qzvector4d.h"
#include "core/strings/qzstring.h"
#include "core/types/qztype.h"
#include "physics/model/string_ml.h"

#include <cstdint>

class qzstring_path;

// A model's information record, read from the .qzc file beside its definition: display name, descriptions
// per language, kind and feature flags, scale, mass, wing span, speed limits and ground-contact points,
// followed by runtime fields the file does not carry. Owned by its model (or a picker entry); filled on the
// loading thread and read-only afterwards.
class modelinformation
{
public:
    QZ_DECLARE_TYPE(modelinformation, void, "modelinformation");

    // Bits of the flag word, one per boolean; 0x200 and 0x1000 are never set.
    static constexpr uint32_t kAirplane = 0x1;
    static constexpr uint32_t kHelicopter = 0x2;
    static constexpr uint32_t kQuadcopter = 0x4;
    static constexpr uint32_t kGlider = 0x8;
    static constexpr uint32_t kJet = 0x10;
    static constexpr uint32_t kScaleModel = 0x20;
    static constexpr uint32_t kFloatPlane = 0x40;
    static constexpr uint32_t kSpecial = 0x80;
    static constexpr uint32_t kGear = 0x100;
    static constexpr uint32_t kAerobatic = 0x400;
    static constexpr uint32_t kTrueScale = 0x800;
    static constexpr uint32_t kRetracts = 0x2000;
    static constexpr uint32_t kFlaps = 0x4000;
    static constexpr uint32_t kGliderEngine = 0x8000;
    static constexpr uint32_t kThrustReverse = 0x10000;
    static constexpr uint32_t kExtendedStall = 0x20000;

    // The model kind of a flag word that a controller keeps its stick mode for: 1 airplane, 2 helicopter, 0 neither
    // (an airplane flag wins).
    static constexpr int32_t StickModeKind(uint32_t flags)
    {
        return (flags & kAirplane) != 0 ? 1 : (flags & kHelicopter) != 0 ? 2 : 0;
    }

    // The kind whose stick functions the model flies with: 2 with the helicopter flag, else 1.
    static constexpr int32_t StickFunctionKind(uint32_t flags) { return (flags & kHelicopter) != 0 ? 2 : 1; }

    // Resets the record to its defaults and loads the file over them (text, binary or compressed form); every
    // "#" in a description becomes a line feed and the flag word is rebuilt. False when the file could not be
    // read or was damaged (the loader has logged why); the record then holds its defaults or what was read.
    static bool Load(modelinformation& record, const qzstring_path& path);
    // Writes the record in the text form; false when the file could not be written (the old one stays).
    static bool Save(const qzstring_path& path, const modelinformation& record);

    // The first description in exactly "en", else the shared text "no description".
    static const qzstring& GetDescription(const modelinformation& record);
    // The first "en" description takes the text; without one, a new "en" description is appended.
    static void SetDescription(modelinformation& record, const qzstring& text);
    // The picker's choice: the first description in exactly that language, else GetDescription.
    static const qzstring& GetDescriptionIn(const modelinformation& record, const qzstring& language);

    // The flag word from the booleans: each true flag's bit.
    uint32_t ComputeFlags() const;

    // Keys of the file, in file order.
    qzlist<qzvector4d, 4> m_ContactPoints; // model frame, m: x, y, z and radius r
    double m_Scale = 1.0;
    double m_Mass = 0.0;          // kg; the components' total replaces it when the model is loaded
    double m_WingSpan = 0.0;      // m
    double m_MinimumSpeed = 0.0;  // m/s
    double m_MaximumSpeed = 50.0; // m/s
    bool m_Airplane = true;
    bool m_Helicopter = false;
    bool m_Quadcopter = false;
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
    qzstring m_DisplayName;
    qzlist<string_ml, 4> m_DescriptionText; // one per language

    // Runtime fields, not in the file.
    uint32_t m_Flags = kAirplane;           // rebuilt by every Load; the rest of the system tests kinds through it
    qzlist<qzstring> m_CameraNames;         // reported by the model's components
    qzvector3d m_MassMoments;               // sum of mass × position, kg·m
    qzvector3d m_CentreOfGravity;           // m, model frame
    double m_ForemostWingStation = -1000.0; // m along x; -1000 when no wing reports one
    qzstring m_UsedInputChannels;           // written when a controller is assigned
};
