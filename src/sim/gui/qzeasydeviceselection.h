#pragma once
#include "gui/widgets/qzguidetailedlist.h"
#include "sim/gui/qzeasysetup.h"
#include "system/qzsysinputdevice_info.h"

#include <cstdint>

// The controller selector's list of the controllers found: one row per registered controller but the keyboard and
// mouse, with name, channel count, device type and whether it is calibrated. Each row keeps its device's id, so a
// selected row picks the descriptor of that id from the set-up's device list copy. Column headers do not sort.
// Owned by the selector; render thread.
class qzeasydeviceselection : public qzguidetailedlist, public qzeasysetup
{
public:
    qzeasydeviceselection();

    std::string_view GetTypeName() const override { return "qzeasydeviceselection"; }

    std::string_view GetSetupTypeName() const override { return "qzeasydeviceselection"; }

    // A selected row updates the selected device; the header row still fits its widths; header cells do nothing.
    void OnChildEvent(qzguiobject* sender) override;
    // Rebuilds the rows from the controller registry; no device selected afterwards.
    void FillRows();

    // The descriptor of the selected row in the device list copy, or null.
    const qzsysinputdevice_info* GetSelectedDevice() const { return m_Selected; }

    // The device id kept with each row, in row order.
    const qzlist<uint64_t>& GetRowIds() const { return m_RowIds; }

private:
    const qzsysinputdevice_info* m_Selected = nullptr; // in qzeasysetup_GetDeviceList, or null
    qzlist<uint64_t> m_RowIds;                         // device id per controller row
};

// The set-up's copy of the registered input devices (kind, id and name; no axes or buttons).
const qzsysinputdevice_infolist& qzeasysetup_GetDeviceList();
// Copies the registered devices under the registry's lock, replaces the copy, then refills the list's rows.
void qzeasysetup_RefreshDeviceList(qzeasydeviceselection* list);
// Frees the copy (program exit).
void qzeasysetup_ReleaseDeviceList();
