#pragma once
#include "core/strings/qzstring.h"
#include "core/types/qztype.h"
#include "input/qzconfiginfo_rc.h"

#include <cstdint>

// The stored form of a controller: calibration, stick ordering, layout, mouse sensitivity, the four
// configurations with their names, stick modes, slots, expo and rate. One record per controller file, read
// and written member by member in this order by the property-file layer. About 240 KB: made on the heap.
// Used by the controller's Load and Save on the render thread.
class qzcontroller_rc_config
{
public:
    QZ_DECLARE_TYPE(qzcontroller_rc_config, void, "qzcontroller_rc_config");

    static constexpr int32_t kChannels = 128;
    static constexpr int32_t kSlots = 512;
    static constexpr int32_t kRateValues = 1024;
    static constexpr uint64_t kMaxNameLength = 256; // units; longer names from a file are cut

    // Replaces every value a controller cannot use by a safe one, with one warning per member naming path
    // and member. Answers the number of members that needed it.
    int32_t Validate(const qzstring_path& path);

    int32_t IsCalibrated = 0;
    int32_t RawMin[kChannels] = {};
    int32_t RawMax[kChannels] = {};
    int32_t RawCenter[kChannels] = {};
    int32_t Uncalibrated[kChannels] = {};
    int32_t StickOrderingMap[kChannels] = {};
    float StickOrderingSign[kChannels] = {};
    int32_t ActualSlot = 0;
    int32_t DeviceType = 1;
    float Sensitivity = 1.0f;
    qzstring ConfigurationName0;
    qzstring ConfigurationName1;
    qzstring ConfigurationName2;
    qzstring ConfigurationName3;
    int32_t Mode[8] = {};                // airplane and helicopter stick mode of configurations 0..3
    qzconfiginfo_rc ConfigInfo[kSlots];  // current slots of configurations 0..3
    qzconfiginfo_rc UserDefined[kSlots]; // their backups
    float Expo[kRateValues] = {};
    float Rate[kRateValues] = {};
};
