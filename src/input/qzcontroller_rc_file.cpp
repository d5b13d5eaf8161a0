/*
 * Stores a controller's calibration, slots, curves and names in one file per device and reads them
 * back. Both directions go through a separate qzcontroller_rc_config object: Save fills it with
 * ToConfig, cleans its names and writes it, while Load fills it the same way, reads the file over
 * it, validates it and only then calls FromConfig. A controller whose file stem is empty is
 * neither saved nor loaded.
 */
#include "core/memory/qzmemory.h"
#include "core/strings/qzstring_path.h"
#include "core/strings/qztextform.h"
#include "core/sys/qzsysdebug.h"
#include "core/sys/qzsysfile.h"
#include "file/qz2file.h"
#include "input/qzcontroller_rc.h"
#include "input/qzcontroller_rc_config.h"

#include <algorithm>
#include <iterator>
#include <memory>

namespace
{
constexpr qzstring_view kRcFileModule = "qzcontroller_rc";

// The config comes from qzmemory_Create, so it must go back through qzmemory_Destroy and not
// through the default delete.
struct configdestroyer
{
    void operator()(qzcontroller_rc_config* c) const { qzmemory_Destroy(c); }
};

using config_ptr = std::unique_ptr<qzcontroller_rc_config, configdestroyer>;

// The text form has no escape: a "]" would end the value early and lose every member after it.
qzstring Writable(const qzstring& name)
{
    // Works on a copy, and the change is one-way: "Left [1]" is written as "Left [1)" and is read
    // back like that.
    qzstring text = name;
    for (uint64_t i = 0; i < text.GetLength(); ++i)
    {
        if (text[i] == u']')
        {
            text[i] = u')';
        }
    }
    return text;
}

// Plain joining with nothing put in between: the folder must bring its closing separator and the
// extension its dot.
qzstring_path FilePath(const qzstring& folder, const qzstring& stem, const qzstring& extension)
{
    qzstring text = folder;
    text.Append(stem);
    text.Append(extension);
    return qzstring_path::ConstructFromString(text);
}

// Keeps an unreadable file for the user before a later save replaces it.
void KeepBadFile(const qzstring_path& path)
{
    qzlist<uint8_t> bytes;
    qzstring bad = qzstring::ConstructFromUtf16(path.GetLength(), path.GetData());
    bad.AppendChars(4, ".bad");
    // A read of zero bytes counts as a failure too, so no empty copy is written.
    if (qzsysfile_ReadFile(path, bytes) <= 0 || !qzsysfile_WriteFile(bad, bytes))
    {
        qzsysdebug::Debug(false, kRcFileModule, "WARNING: could not keep a copy of '%s'\n", path);
    }
}
} // namespace

// The stem is a prefix chosen by device kind, then "0_" and the device id in base 16. Existing
// files are found again by this name, so changing the prefixes or their order cuts devices off
// from their saved settings.
qzstring qzcontroller_rc::GetFileStem() const
{
    static const char* const kPrefixes[] = {"rc", "ugp", "joy", "gamepad"};
    qzstring stem;
    if (m_Device.kind == kDeviceKeyboardMouse)
    {
        return stem;
    }
    // A kind outside the table just goes without a prefix; its stem is still not empty, so it is
    // saved.
    if (m_Device.kind >= 0 && m_Device.kind < int32_t(std::size(kPrefixes)))
    {
        stem.AppendChars(UINT64_MAX, kPrefixes[m_Device.kind]);
    }
    stem.AppendChars(2, "0_");
    stem.Append(qzstring_ConstructFromUInt64Radix(m_Device.id, 8, 16));
    return stem;
}

// FromConfig has to copy the same members back; a member added here alone would be written but
// never restored.
void qzcontroller_rc::ToConfig(qzcontroller_rc_config& config) const
{
    config.IsCalibrated = m_IsCalibrated;
    std::copy(std::begin(m_RawMin), std::end(m_RawMin), config.RawMin);
    std::copy(std::begin(m_RawMax), std::end(m_RawMax), config.RawMax);
    std::copy(std::begin(m_RawCenter), std::end(m_RawCenter), config.RawCenter);
    std::copy(std::begin(m_Uncalibrated), std::end(m_Uncalibrated), config.Uncalibrated);
    std::copy(std::begin(m_StickOrderingMap), std::end(m_StickOrderingMap), config.StickOrderingMap);
    std::copy(std::begin(m_StickOrderingSign), std::end(m_StickOrderingSign), config.StickOrderingSign);
    config.ActualSlot = m_ActualSlot;
    config.DeviceType = m_DeviceType;
    config.Sensitivity = m_Sensitivity;
    config.ConfigurationName0 = m_ConfigurationName[0];
    config.ConfigurationName1 = m_ConfigurationName[1];
    config.ConfigurationName2 = m_ConfigurationName[2];
    config.ConfigurationName3 = m_ConfigurationName[3];
    std::copy(std::begin(m_Mode), std::end(m_Mode), config.Mode);
    for (int32_t i = 0; i < qzcontroller_rc_config::kSlots; ++i)
    {
        config.ConfigInfo[i].Assign(m_ConfigInfo[i]);
        // The slots from kSlots on are the user-defined half and go to their own array in the
        // file.
        config.UserDefined[i].Assign(m_ConfigInfo[qzcontroller_rc_config::kSlots + i]);
    }
    std::copy(std::begin(m_Expo), std::end(m_Expo), config.Expo);
    std::copy(std::begin(m_Rate), std::end(m_Rate), config.Rate);
}

// Each copy runs over the length of the config's array, so the controller's array must be at least
// as long.
void qzcontroller_rc::FromConfig(const qzcontroller_rc_config& config)
{
    m_IsCalibrated = config.IsCalibrated;
    std::copy(std::begin(config.RawMin), std::end(config.RawMin), m_RawMin);
    std::copy(std::begin(config.RawMax), std::end(config.RawMax), m_RawMax);
    std::copy(std::begin(config.RawCenter), std::end(config.RawCenter), m_RawCenter);
    std::copy(std::begin(config.Uncalibrated), std::end(config.Uncalibrated), m_Uncalibrated);
    std::copy(std::begin(config.StickOrderingMap), std::end(config.StickOrderingMap), m_StickOrderingMap);
    std::copy(std::begin(config.StickOrderingSign), std::end(config.StickOrderingSign), m_StickOrderingSign);
    m_ActualSlot = config.ActualSlot;
    m_DeviceType = config.DeviceType;
    m_Sensitivity = config.Sensitivity;
    m_ConfigurationName[0] = config.ConfigurationName0;
    m_ConfigurationName[1] = config.ConfigurationName1;
    m_ConfigurationName[2] = config.ConfigurationName2;
    m_ConfigurationName[3] = config.ConfigurationName3;
    std::copy(std::begin(config.Mode), std::end(config.Mode), m_Mode);
    for (int32_t i = 0; i < qzcontroller_rc_config::kSlots; ++i)
    {
        m_ConfigInfo[i].Assign(config.ConfigInfo[i]);
        m_ConfigInfo[qzcontroller_rc_config::kSlots + i].Assign(config.UserDefined[i]);
    }
    // Channel names belong to the default tables and the device; files never carry them.
    for (qzconfiginfo_rc& slot : m_ConfigInfo)
    {
        slot.channel_name.Clear();
    }
    std::copy(std::begin(config.Expo), std::end(config.Expo), m_Expo);
    std::copy(std::begin(config.Rate), std::end(config.Rate), m_Rate);
}

// True only when a file was read. A missing or empty file is no error: the controller keeps its
// settings and no message is written.
bool qzcontroller_rc::Load(const qzstring& folder, const qzstring& extension)
{
    const qzstring stem = GetFileStem();
    if (stem.IsEmpty())
    {
        return false;
    }
    const qzstring_path path = FilePath(folder, stem, extension);
    bool loaded = false;
    if (qzsysfile_GetFileSize(path) > 0)
    {
        // Members missing from the file keep the controller's values.
        config_ptr config(qzmemory_Create<qzcontroller_rc_config>());
        if (config != nullptr)
        {
            ToConfig(*config);
            qz2file reader;
            loaded = reader.LoadFile(path, {&qztype::Get<qzcontroller_rc_config>(), config.get()});
            if (loaded)
            {
                // Validation works on the config, so the controller receives only what is left
                // after it. A failed read may leave the config half filled, but FromConfig is
                // skipped then.
                config->Validate(path);
                FromConfig(*config);
            }
            else
            {
                qzsysdebug::Debug(true, kRcFileModule,
                                  "(controller file '%s' cannot be read; the controller keeps its "
                                  "settings)\n",
                                  path);
                KeepBadFile(path);
            }
        }
    }
    // Done whether or not a file was read: the active slot may have changed, and the reset runs
    // Update, which brings the function values in line with the slots.
    SelectSlot(m_ActualSlot);
    ResetSwitchStates(false);
    return loaded;
}

bool qzcontroller_rc::Save(const qzstring& folder, const qzstring& extension)
{
    const qzstring stem = GetFileStem();
    if (stem.IsEmpty())
    {
        return false;
    }
    // m_Mode holds two entries per slot, so slot 3 uses 6 and 7. The backups come before ToConfig
    // so that what they change gets into the file.
    if (m_Mode[2 * m_ActualSlot] == 0)
    {
        BackupStickAssignments(1);
    }
    if (m_Mode[2 * m_ActualSlot + 1] == 0)
    {
        BackupStickAssignments(2);
    }
    config_ptr config(qzmemory_Create<qzcontroller_rc_config>());
    if (config == nullptr)
    {
        return false;
    }
    ToConfig(*config);
    // Only the config's names are cleaned; the controller keeps its brackets until the file is
    // loaded again.
    qzstring* names[] = {&config->ConfigurationName0, &config->ConfigurationName1, &config->ConfigurationName2,
                         &config->ConfigurationName3};
    for (qzstring* name : names)
    {
        *name = Writable(*name);
    }
    for (int32_t i = 0; i < qzcontroller_rc_config::kSlots; ++i)
    {
        config->ConfigInfo[i].standard_name = Writable(config->ConfigInfo[i].standard_name);
        config->UserDefined[i].standard_name = Writable(config->UserDefined[i].standard_name);
    }
    const qz2file writer{};
    return writer.SaveFile(FilePath(folder, stem, extension), {&qztype::Get<qzcontroller_rc_config>(), config.get()});
}
