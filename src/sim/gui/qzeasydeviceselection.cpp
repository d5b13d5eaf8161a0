/*
 * Fills a table with the registered controllers and turns a selected row into a device descriptor.
 * Rows come from the controller registry, descriptors from s_DeviceList, and the device id joins
 * the two. qzeasysetup_RefreshDeviceList replaces the copy and has FillRows rebuild the rows and
 * store one id for each controller; OnChildEvent later goes from row index to id to descriptor.
 * The selection is a plain pointer into the copy, so it holds only until the copy is next
 * replaced.
 */
#include "sim/gui/qzeasydeviceselection.h"

#include "gui/base/qzguitext.h"
#include "gui/widgets/qzguiselectablegroup.h"
#include "gui/widgets/qzguiselectorframe.h"
#include "gui/widgets/qzguitable.h"
#include "input/qzcontroller_rc.h"
#include "sim/gui/qzeasysetup_texts.h"
#include "sim/qzcontrollers.h"
#include "system/qzsysinputdevice.h"

namespace
{
constexpr int kCellFontSize = 14;
const qzvector4f kTextColour{0.0f, 0.0f, 0.0f, 1.0f};

qzsysinputdevice_infolist s_DeviceList;

const qzlocalizedtext* const kTitles[] = {&qzeasysetup_TextListHeader[0], &qzeasysetup_TextListHeader[1],
                                          &qzeasysetup_TextListHeader[2], &qzeasysetup_TextListHeader[3]};
// One width for each title, in the order in which FillRows adds its cells.
constexpr int kWidths[] = {260, 60, 100, 60};

const qzstring& TypeText(int32_t kind)
{
    // Kinds -1 to 6 have a name (index kind + 1); anything else is "N/A".
    const int32_t index = kind >= -1 && kind <= 6 ? kind + 1 : 0;
    // Kind 3 reads entry 4, and kind 7 is out of range and reads entry 0, as kind -1 does. The
    // table therefore needs eight entries.
    return qzeasysetup_TextDeviceType[index].GetText();
}
} // namespace

qzeasydeviceselection::qzeasydeviceselection()
    : qzguidetailedlist(kTitles, kWidths)
{
}

void qzeasydeviceselection::OnChildEvent(qzguiobject* sender)
{
    // Without the null test a null sender would match a header row that does not exist.
    if (sender != nullptr && sender == GetHeaderRow())
    {
        qzguidetailedlist::OnChildEvent(sender);
        return;
    }
    if (sender != GetTable())
    {
        return;
    }
    m_Selected = nullptr;
    const int row = GetSelectedIndex();
    // The "no device" row has no id: with no controller listed, row 0 is tested against a count of
    // 0 and selects nothing.
    if (row < 0 || static_cast<uint64_t>(row) >= m_RowIds.GetCount())
    {
        return;
    }
    for (const qzsysinputdevice_info& device : s_DeviceList)
    {
        if (device.id == m_RowIds[static_cast<uint64_t>(row)])
        {
            m_Selected = &device;
            return;
        }
    }
}

void qzeasydeviceselection::FillRows()
{
    m_Selected = nullptr;
    m_RowIds.Clear();
    qzguitable* table = GetTable();
    if (table == nullptr)
    {
        return;
    }
    table->Clear();
    const qzguimargin margin(6, 6, 2, 2);
    auto cell = [&](const qzstring& text, int code)
    {
        auto* item =
            new qzguitext(text, 0, kCellFontSize, kTextColour.x, kTextColour.y, kTextColour.z, kTextColour.w, 0.0f, 0);
        item->SetLayoutMode(1);
        item->SetSizing(1, 4);
        item->InvalidateLayout();
        table->AddChild(item, code, margin, 1);
    };
    for (int32_t i = 0; i < qzcontrollers_GetCount(); ++i)
    {
        const qzcontroller_rc* controller = qzcontrollers_GetAt(i);
        const qzsysinputdevice_info& device = controller->GetDevice();
        // Skipping an entry makes row numbers differ from registry indices: with the keyboard at 0
        // and a joystick at 1, the joystick is row 0. That is why each row's id is stored.
        if (device.kind == qzcontroller_rc::kDeviceKeyboardMouse)
        {
            continue;
        }
        char count[16];
        std::snprintf(count, sizeof count, "%d", controller->GetChannelCount());
        cell(qzstring::ConstructFromBytes(device.name), 4);
        cell(qzstring::ConstructFromChars(sizeof count, count), 1);
        cell(TypeText(device.kind), 1);
        cell(qzeasycalibration_TextAnswer[controller->GetIsCalibrated() != 0 ? 0 : 1].GetText(), 1);
        m_RowIds.PushBack(device.id);
        if (qzguiselectorframe* row = GetLastRow())
        {
            qzguiobject_Connect(row, 6, this, 46);
        }
    }
    if (s_DeviceList.IsEmpty())
    {
        cell(qzeasycalibration_TextNoDeviceName.GetText(), 4);
        cell(qzstring("?"), 1);
        cell(qzstring("?"), 1);
        cell(qzstring(), 1);
    }
}

const qzsysinputdevice_infolist& qzeasysetup_GetDeviceList()
{
    return s_DeviceList;
}

void qzeasysetup_RefreshDeviceList(qzeasydeviceselection* list)
{
    qzsysinputdevice_infolist copy;
    qzsysinputdevice::ListDevices(copy);
    for (qzsysinputdevice_info& device : copy)
    {
        // The copy serves only to identify devices; FillRows takes the channel count from the
        // controller itself.
        device.axes.Clear();
        device.buttons.Clear();
    }
    // The list's selection points into the old copy: the rows are refilled before anything reads it.
    s_DeviceList = std::move(copy);
    if (list != nullptr)
    {
        list->FillRows();
    }
}

void qzeasysetup_ReleaseDeviceList()
{
    s_DeviceList = qzsysinputdevice_infolist();
}
